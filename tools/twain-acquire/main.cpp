// twain-acquire: the command-line imaging program on our own Data Source Manager.
#include "tools/twain-acquire/AcquireOptions.h"
#include "tools/twain-acquire/ImagingProgram.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // argv[0], the program's own name, is left out, so the options see only the arguments.
    const std::vector<std::string> args(argv + 1, argv + argc);
    tools::AcquireOptions options;
    std::string error;
    // A parse error goes to stderr with a pointer to --help and the usage exit code, before any
    // ImagingProgram is made.
    if (!tools::ParseAcquireOptions(args, options, error))
    {
        std::cerr << "twain-acquire: " << error << "\nTry 'twain-acquire --help'.\n";
        return tools::kExitUsage;
    }
    if (options.bHelp)
    {
        std::cout << tools::AcquireUsage();
        return tools::kExitSuccess;
    }
    // An exception from making or running the program is reported on stderr and ends the run with
    // the failure code instead of escaping main.
    try
    {
        tools::ImagingProgram program(options, std::cout, std::cerr);
        return program.Run();
    }
    catch (const std::exception& e)
    {
        std::cerr << "twain-acquire: " << e.what() << "\n";
        return tools::kExitFailure;
    }
}
