/*
 * Picks the security attributes for a new pipe instance by whether the host filters its callers.
 * Each set is a function-local static, built by the first call that needs it, so the returned
 * pointer stays valid for later instances. A failed build of the shared descriptor is remembered
 * too: later calls get null again without another try.
 */
#include "index/host/pipe_security.h"

#include <sddl.h>

#include "common/user_identity.h"

namespace quorl::index {
namespace {

class SharedPipeSecurity {
public:
    SharedPipeSecurity() {
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kSharedPipeSddl, SDDL_REVISION_1,
                                                                 &descriptor_, nullptr)) {
            attributes_.lpSecurityDescriptor = descriptor_;
        } else {
            descriptor_ = nullptr;
        }
    }
    ~SharedPipeSecurity() {
        if (descriptor_ != nullptr) LocalFree(descriptor_);
    }
    // A copy would free the same descriptor a second time.
    SharedPipeSecurity(const SharedPipeSecurity&) = delete;
    SharedPipeSecurity& operator=(const SharedPipeSecurity&) = delete;

    SECURITY_ATTRIBUTES* Attributes() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

private:
    SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

}  // namespace

SECURITY_ATTRIBUTES* PipeInstanceSecurity(bool filtering) {
    if (filtering) {
        static SharedPipeSecurity shared;
        return shared.Attributes();
    }
    static UserOnlySecurity own;
    return own.Attributes();
}

}  // namespace quorl::index
