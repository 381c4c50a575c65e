// "assetbench samplerate --clock MHZ --entry PCM_M11|...": the sample-rate
// finder of the settings menu.
#include <cstdio>

#include "cli/cli_args.h"
#include "cli/command.h"
#include "pcm/sample_rate.h"

namespace ab {

namespace {

int run_samplerate(const std::vector<std::string>& args) {
    ArgList a(args, {{"--clock", 1}, {"--entry", 1}});
    if (!a.ok()) return fail(a.error());
    long mhz = 0;
    // Zero passes; a negative number, one above 1000000 or a word that is no number is refused
    // before the calculation.
    if (!parse_int(a.value("--clock"), mhz) || mhz < 0 || mhz > 1000000)
        return usage_error("--clock needs a non-negative number of MHz");
    // Without --entry the first entry, index 0, is used. A negative index marks an unknown name
    // and must not reach input_sample_rate.
    int entry = a.has("--entry") ? yx::pcm_entry_index(a.value("--entry")) : 0;
    if (entry < 0) return usage_error("--entry must be one of PCM_M11 PCM_S11 PCM_M22 PCM_S22 PCM_M44 PCM_S44");
    // The cast makes the argument fit %lld whatever integer type the function returns.
    std::printf("%lld Hz\n", static_cast<long long>(yx::input_sample_rate(mhz, entry)));
    return 0;
}

}  // namespace

AB_REGISTER_COMMAND("samplerate",
                    "  samplerate --clock MHZ [--entry PCM_M11|PCM_S11|PCM_M22|PCM_S22|PCM_M44|PCM_S44]\n"
                    "                                        input sample rate for an output format",
                    run_samplerate);

}  // namespace ab
