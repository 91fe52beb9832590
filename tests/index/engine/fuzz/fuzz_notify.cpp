// Directory-change buffers: the seed's records, mutated, read by the record reader and, on Windows
// (and Wine), applied to a folder index over a fake file system.

#include <memory>
#include <random>
#include <string>

#include "tests/index/engine/fuzz/fuzz_harness.h"
#include "tests/index/engine/notify_buffer_builder.h"
#include "tests/index/engine/notify_mutation.h"

namespace quorl::index::fuzz {

namespace {

class NotifyTarget final : public FuzzTarget {
public:
    bool Prepare(const FuzzOptions&, std::string&) override {
        seed_ = testing::NotifyMutationSeed();
        return true;
    }

    std::string SeedBytes() const override { return {seed_.begin(), seed_.end()}; }

    std::string Round(std::mt19937_64& random, bool& accepted) override {
        const testing::NotifyBytes bytes = testing::MutateNotifyBuffer(seed_, random);
#ifdef _WIN32
        return testing::ApplyKeepsItsRules(bytes, accepted);
#else
        return testing::ReaderKeepsItsRules(bytes, accepted);
#endif
    }

private:
    testing::NotifyBytes seed_;
};

const FuzzRegistration kNotify("notify", "directory-change buffers, read and applied to a folder index",
                               [] { return std::unique_ptr<FuzzTarget>(std::make_unique<NotifyTarget>()); });

}  // namespace

}  // namespace quorl::index::fuzz
