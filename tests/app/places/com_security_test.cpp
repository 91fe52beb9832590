// The process-wide COM security: the access descriptor admits the user and SYSTEM only.
#include "app/places/com_security.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <sddl.h>
#include <windows.h>

#include <string>

#include "common/user_identity.h"

namespace {

std::wstring ReadBackSddl(PSECURITY_DESCRIPTOR descriptor) {
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
            &text, nullptr)) {
        return {};
    }
    std::wstring out(text);
    LocalFree(text);
    return out;
}

TEST(ComSecurity, DescriptorGrantsTheUserAndSystemOnly) {
    const std::wstring user = quorl::UserSidString(GetCurrentProcess());
    ASSERT_FALSE(user.empty());
    PSECURITY_DESCRIPTOR descriptor = quorl::app::BuildComAccessDescriptor(user);
    ASSERT_NE(descriptor, nullptr);
    // Read back, the two execute rights (0x3) show as "CC" and "DC"; no other trustee appears.
    EXPECT_EQ(ReadBackSddl(descriptor),
              L"O:" + user + L"G:" + user + L"D:P(A;;CCDC;;;" + user + L")(A;;CCDC;;;SY)");
    LocalFree(descriptor);
    EXPECT_EQ(quorl::app::BuildComAccessDescriptor(L""), nullptr);
    EXPECT_EQ(quorl::app::BuildComAccessDescriptor(L"not a sid"), nullptr);
}

TEST(ComSecurity, SetOnceAtStartUp) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    EXPECT_EQ(quorl::app::InitializeProcessComSecurity(), S_OK);
    CoUninitialize();
}

}  // namespace
