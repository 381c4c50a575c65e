// The misuse table on the host port, from YxMain of a running machine (the
// resource locks are live there): every bad call gives its result and
// leaves nothing behind. The ARM build runs the same table under qemu.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api_misuse.h"
#include "card_fixture.h"
#include "host_card_fw.h"
#include "test_machine.h"

using namespace fattest;

namespace {

std::vector<MisuseOutcome> s_outcomes;

void collect(const MisuseOutcome& o, void*) { s_outcomes.push_back(o); }

void misuse_main(void*) { api_misuse_run(collect, nullptr); }

TEST(ApiMisuse, BadCallsGiveTheirErrorAndLeaveNothingBehind) {
    std::string img = make_blank_image(DI_4M, "misuse");
    boot_with_card(img, true);
    yxtest_boot(misuse_main);
    ASSERT_EQ(yxhost_card_use(img.c_str()), 0);
    ASSERT_EQ(YxFatInit(), SM_OK);
    s_outcomes.clear();
    ASSERT_EQ(yxhost_run_ticks(20000), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_FALSE(s_outcomes.empty());
    for (const MisuseOutcome& o : s_outcomes) {
        SCOPED_TRACE(o.name);
        EXPECT_EQ(o.got, o.want);
        EXPECT_EQ(o.left_behind, nullptr) << o.left_behind;
    }
    std::remove(img.c_str());
}

}  // namespace
