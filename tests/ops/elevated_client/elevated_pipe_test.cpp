/*
 * Creates pipes with CreateElevatedPipe and checks who may open them and how many can exist. The
 * first test reads the DACL back from the live kernel object, so it judges what the system stored
 * and not what was asked for. The second asks for the same name twice while the first handle is
 * still open.
 */
#include "ops/elevated_client/elevated_pipe.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "common/user_identity.h"

namespace quorl::ops {
namespace {

// The SDDL text is allocated by the conversion call and has to go back through LocalFree, not
// delete or free.
struct LocalSddlTraits {
    using Type = wchar_t*;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type p) noexcept { return p != nullptr; }
    static void Close(Type p) noexcept { ::LocalFree(p); }
};

struct LocalDescriptorTraits {
    using Type = PSECURITY_DESCRIPTOR;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type p) noexcept { return p != nullptr; }
    static void Close(Type p) noexcept { ::LocalFree(p); }
};

// The DACL of a kernel object as SDDL, read back from the object itself.
std::wstring ReadBackDaclSddl(HANDLE object) {
    // GetSecurityInfo allocates this descriptor; the wrapper below frees it on each later return
    // path.
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                          &raw) != ERROR_SUCCESS) {
        // An empty string can't equal the expected SDDL, so a failed read fails the test.
        return {};
    }
    common::UniqueHandle<LocalDescriptorTraits> descriptor(raw);
    wchar_t* text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.Get(), SDDL_REVISION_1,
                                                                DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return {};
    }
    common::UniqueHandle<LocalSddlTraits> owned(text);
    return std::wstring(owned.Get());
}

TEST(ElevatedPipeTest, DaclAdmitsSystemAdministratorsAndTheUserOnly) {
    const std::wstring user = UserSidString(::GetCurrentProcess());
    ASSERT_FALSE(user.empty());
    const elevated::Token token = {0xde, 0xad, 0xbe, 0xef};
    common::UniqueFile pipe = CreateElevatedPipe(ElevatedPipeName(::GetCurrentProcessId(), token));
    ASSERT_TRUE(pipe);
    std::wstring sddl = ReadBackDaclSddl(pipe.Get());
    // The system may store GENERIC_ALL mapped to the file rights it stands for on a pipe.
    for (size_t at = sddl.find(L";;FA;;;"); at != std::wstring::npos; at = sddl.find(L";;FA;;;")) {
        // Both texts are seven characters long, and the new one no longer matches the search, so
        // the loop ends.
        sddl.replace(at, 7, L";;GA;;;");
    }
    // P marks the DACL as protected from inherited entries. The whole string is compared, so an
    // extra entry or another order fails too.
    EXPECT_EQ(sddl, L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;" + user + L")");
}

TEST(ElevatedPipeTest, OneInstanceOnly) {
    const elevated::Token token = {0x01, 0x02};
    const std::wstring name = ElevatedPipeName(::GetCurrentProcessId(), token);
    common::UniqueFile first = CreateElevatedPipe(name);
    ASSERT_TRUE(first);
    common::UniqueFile second = CreateElevatedPipe(name);
    EXPECT_FALSE(second);
}

}  // namespace
}  // namespace quorl::ops
