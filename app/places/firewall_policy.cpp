/*
 * Answers questions about the Windows Firewall by wrapping its COM policy object in the
 * FirewallPolicy interface. OpenFirewallPolicy calls whichever opener an atomic pointer holds at
 * that moment, and a replacement affects later openings only.
 */
#include "app/places/firewall_policy.h"

#include <windows.h>
#include <netfw.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <atomic>

namespace quorl {

namespace {

// {E2B3C97F-6AE1-41AC-817A-F6F92166D7DD}; the toolchain's import libraries do not carry it.
constexpr CLSID kNetFwPolicy2Class = {0xe2b3c97f, 0x6ae1, 0x41ac, {0x81, 0x7a, 0xf6, 0xf9, 0x21, 0x66, 0xd7, 0xdd}};

// Lets a unique_ptr own a BSTR, which has to go back through SysFreeString.
struct FreeBstr {
    void operator()(BSTR text) const noexcept { SysFreeString(text); }
};

class SystemFirewallPolicy final : public FirewallPolicy {
public:
    explicit SystemFirewallPolicy(Microsoft::WRL::ComPtr<INetFwPolicy2> policy) : policy_(std::move(policy)) {}

    HRESULT CurrentProfileTypes(long& types) override { return policy_->get_CurrentProfileTypes(&types); }

    HRESULT FirewallEnabled(long profile, VARIANT_BOOL& enabled) override {
        return policy_->get_FirewallEnabled(static_cast<NET_FW_PROFILE_TYPE2>(profile), &enabled);
    }

    HRESULT IsRuleGroupEnabled(long profile, const wchar_t* group, VARIANT_BOOL& enabled) override {
        // The COM method takes a BSTR, which carries its length in front of the text, so a plain
        // wide string cannot be passed.
        const std::unique_ptr<OLECHAR, FreeBstr> name(SysAllocString(group));
        if (!name) return E_OUTOFMEMORY;
        return policy_->IsRuleGroupEnabled(profile, name.get(), &enabled);
    }

private:
    Microsoft::WRL::ComPtr<INetFwPolicy2> policy_;
};

std::unique_ptr<FirewallPolicy> OpenSystemFirewallPolicy() {
    Microsoft::WRL::ComPtr<INetFwPolicy2> policy;
    // Relies on the caller's COM apartment; without one the creation fails and the result is null.
    if (FAILED(CoCreateInstance(kNetFwPolicy2Class, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&policy))) ||
        !policy) {
        return nullptr;
    }
    return std::make_unique<SystemFirewallPolicy>(std::move(policy));
}

std::atomic<FirewallPolicyOpener> g_firewall_policy_opener{&OpenSystemFirewallPolicy};

}  // namespace

std::unique_ptr<FirewallPolicy> OpenFirewallPolicy() { return g_firewall_policy_opener.load()(); }

FirewallPolicyOpener ReplaceFirewallPolicyOpener(FirewallPolicyOpener opener) {
    // Null is swapped for the system's opener before it is stored, so the pointer is never null
    // and OpenFirewallPolicy can call it unchecked.
    return g_firewall_policy_opener.exchange(opener != nullptr ? opener : &OpenSystemFirewallPolicy);
}

}  // namespace quorl
