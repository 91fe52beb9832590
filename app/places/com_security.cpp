/*
 * Turns the current user's SID into an access list and registers it with COM for the whole
 * process. The SID becomes an SDDL string, the string a security descriptor, and the descriptor
 * goes to CoInitializeSecurity. An empty SID or a failed conversion ends the chain with a null
 * descriptor.
 */
#include "app/places/com_security.h"

#include <objbase.h>
#include <sddl.h>

#include "common/user_identity.h"

namespace quorl::app {

std::wstring ComAccessSddl(std::wstring_view user_sid) {
    if (user_sid.empty()) return {};
    const std::wstring sid(user_sid);
    // 0x3 is COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL.
    return L"O:" + sid + L"G:" + sid + L"D:P(A;;0x3;;;" + sid + L")(A;;0x3;;;SY)";
}

PSECURITY_DESCRIPTOR BuildComAccessDescriptor(std::wstring_view user_sid) {
    const std::wstring sddl = ComAccessSddl(user_sid);
    if (sddl.empty()) return nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return nullptr;
    }
    return descriptor;
}

HRESULT InitializeProcessComSecurity() {
    const std::wstring user_sid = UserSidString(GetCurrentProcess());
    PSECURITY_DESCRIPTOR descriptor = BuildComAccessDescriptor(user_sid);
    // Stops here because CoInitializeSecurity accepts a null descriptor, and the process would
    // then run without this access list.
    if (descriptor == nullptr) return E_ACCESSDENIED;
    const HRESULT hr = CoInitializeSecurity(descriptor, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                            RPC_C_IMP_LEVEL_IDENTIFY, nullptr, EOAC_NONE, nullptr);
    // COM copies the descriptor.
    LocalFree(descriptor);
    return hr;
}

}  // namespace quorl::app
