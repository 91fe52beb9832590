#pragma once

// The Windows Firewall policy, as far as the network locations reader asks it: which profiles are
// active, whether the firewall runs on one, and whether a rule group is enabled there. The questions
// go through one replaceable opener, because the firewall's policy object is missing or partial on
// some systems (Wine among them) and the verdict drawn from its answers is worth testing all the same.

#include <windows.h>
#include <wtypes.h>

#include <memory>

namespace quorl {

class FirewallPolicy {
public:
    virtual ~FirewallPolicy() = default;
    // The bit set of the active profiles: domain 1, private 2, public 4.
    virtual HRESULT CurrentProfileTypes(long& types) = 0;
    virtual HRESULT FirewallEnabled(long profile, VARIANT_BOOL& enabled) = 0;
    virtual HRESULT IsRuleGroupEnabled(long profile, const wchar_t* group, VARIANT_BOOL& enabled) = 0;
};

// The policy of the running system (NetFwPolicy2, created in-process on the calling thread, which
// must have entered COM); null when it cannot be created.
using FirewallPolicyOpener = std::unique_ptr<FirewallPolicy> (*)();

// Opens the policy through the opener in use.
std::unique_ptr<FirewallPolicy> OpenFirewallPolicy();

// Installs `opener` for the whole process and returns the one it replaced; null installs the
// system's opener again.
FirewallPolicyOpener ReplaceFirewallPolicyOpener(FirewallPolicyOpener opener);

}  // namespace quorl
