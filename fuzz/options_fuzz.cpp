// The command lines of the three programs, one argument a line: every
// parser either takes the arguments or says what is wrong with them.
#include "bootloader/bootloader_core.h"
#include "bootloader/options.h"
#include "fuzz_input.h"
#include "shell/options.h"
#include "sim/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace halcyr;
    fuzz::FuzzInput in(data, size);
    std::vector<std::string> args;
    while (!in.empty())
        args.emplace_back(in.line());

    std::string error;
    if (!shell::parse_options(args, error))
        FUZZ_CHECK(!error.empty());
    error.clear();
    if (!boot::parse_options(args, error))
        FUZZ_CHECK(!error.empty());
    if (!args.empty())
        boot::problem_explanation(args.front());

    std::vector<std::string_view> views(args.begin(), args.end());
    sim::OptionsResult result = sim::parse_options(views);
    FUZZ_CHECK(result.options.has_value() != !result.error.empty());
    return 0;
}
