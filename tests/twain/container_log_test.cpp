// The log lines that the containers' sets write.
#include "twain/CTWAINContainerBool.h"
#include "twain/CTWAINContainerFix32.h"
#include "twain/CTWAINContainerInt.h"

#include "tests/support/FakeManagerMemory.h"
#include "logging/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

// Checks the log text that Set writes when integer, boolean and fixed-point containers get
// one-value and enumeration requests. The test creates the log file first so that logging is on.
// Each request goes through a fake manager memory that builds the capability block and releases it
// afterwards. The test then flushes the log, reads the file, destroys the log singleton and looks
// for each expected line, prefixed with "[info]" and ending in CRLF. kAllQueries gives every
// container all five query flags.
constexpr int kAllQueries = TWQC_GET | TWQC_SET | TWQC_GETDEFAULT | TWQC_GETCURRENT | TWQC_RESET;

TEST(ContainerLog, SetsLogWhatTheyApply)
{
    // Logging is on only when the log file exists in the (temporary) home folder.
    const std::string logPath = std::string(std::getenv("HOME")) + "/quorvik_twain_log.txt";
    // The file must exist before the log instance is first made on the next line, so writing a
    // single newline to create it comes first.
    std::ofstream(logPath).put('\n');
    logs::Log::getInstance();

    FakeManagerMemory memory;
    TW_INT16 cc = 0;
    // Each request builds a block in the fake memory and calls Set with the shared cc, ignoring
    // the return code. It then releases the block so that no fake allocation outlives the request.
    auto set = [&](CTWAINContainer& container, TW_UINT16 conType, const ContainerBytes& bytes)
    {
        TW_CAPABILITY cap = memory.capability(container.GetCapID(), conType, bytes);
        container.Set(&cap, cc);
        memory.release(cap.hContainer);
    };

    CTWAINContainerInt enumerated(ICAP_UNITS, TWTY_UINT16, TWON_ENUMERATION, kAllQueries, TWON_ONEVALUE,
                                  TWON_ONEVALUE);
    enumerated.Add(0);
    // This container then gets a one-value 1 and an enumeration with count 2, current and default
    // index 0, and items 1 then 0. These are logged as "Value=1" and then "Value=1" and "Value=0".
    enumerated.Add(1);
    set(enumerated, TWON_ONEVALUE, ContainerBytes().u16(TWTY_UINT16).u32(1));
    set(enumerated, TWON_ENUMERATION, ContainerBytes().u16(TWTY_UINT16).u32(2).u32(0).u32(0).u16(1).u16(0));
    CTWAINContainerInt single(CAP_XFERCOUNT, TWTY_INT16, TWON_ONEVALUE, kAllQueries, TWON_ONEVALUE,
                              TWON_ONEVALUE);
    // The set after this sends the 32-bit word 0xFFFF, and the INT16 container logs it as
    // "Value=-1", that is, as a signed 16-bit item.
    single.Add(1);
    set(single, TWON_ONEVALUE, ContainerBytes().u16(TWTY_INT16).u32(0xFFFF));
    // The one-value 0 is logged as false, and the enumeration of one item whose value is 1 is
    // logged as true.
    CTWAINContainerBool boolean(CAP_INDICATORS, true, kAllQueries);
    boolean.Add(true);
    boolean.Add(false);
    set(boolean, TWON_ONEVALUE, ContainerBytes().u16(TWTY_BOOL).u32(0));
    set(boolean, TWON_ENUMERATION, ContainerBytes().u16(TWTY_BOOL).u32(1).u32(0).u32(0).u16(1));
    CTWAINContainerFix32 fix32(ICAP_XRESOLUTION, TWON_ENUMERATION, kAllQueries, TWON_ONEVALUE, TWON_ONEVALUE);
    fix32.Add(2.5f);
    set(fix32, TWON_ONEVALUE, ContainerBytes().u16(TWTY_FIX32).fix32(2.5f));
    set(fix32, TWON_ENUMERATION, ContainerBytes().u16(TWTY_FIX32).u32(1).u32(0).u32(0).fix32(2.5f));
    // This container holds only 1.0, yet the expected line shows that the requested 0.5 is what
    // gets logged.
    CTWAINContainerFix32 width(ICAP_PHYSICALWIDTH, TWON_ONEVALUE, kAllQueries, TWON_ONEVALUE, TWON_ONEVALUE);
    width.Add(1.0f);
    set(width, TWON_ONEVALUE, ContainerBytes().u16(TWTY_FIX32).fix32(0.5f));

    // Flush comes before the file is read so that buffered lines are in it. Destroy comes after,
    // so the singleton does not outlive the test.
    logs::Log::getInstance()->Flush();
    std::stringstream contents;
    contents << std::ifstream(logPath).rdbuf();
    logs::Log::Destroy();

    const char* const lines[] = {
        "CTWAINContainerInt::Set TWON_ONEVALUE container/TWON_ENUMERATION type => Value=1\r\n",
        "CTWAINContainerInt::Set TWON_ENUMERATION container\r\n",
        "CTWAINContainerInt::Set Value=1\r\n",
        "CTWAINContainerInt::Set Value=0\r\n",
        "CTWAINContainerInt::Set TWON_ONEVALUE container/TWON_ONEVALUE type => Value=-1\r\n",
        "CTWAINContainerBool::Set TWON_ONEVALUE Value=false\r\n",
        "CTWAINContainerBool::Set TWON_ENUMERATION\r\n",
        "CTWAINContainerBool::Set Value=true\r\n",
        "CTWAINContainerFix32::Set TWON_ONEVALUE container/TWON_ENUMERATION type => Value=2.5\r\n",
        "CTWAINContainerFix32::Set TWON_ENUMERATION\r\n",
        "CTWAINContainerFix32::Set Value=2.5\r\n",
        "CTWAINContainerFix32::Set TWON_ONEVALUE container/TWON_ONEVALUE type => Value=0.5\r\n",
    };
    // Each line is searched for anywhere in the text, so neither the order of lines nor any extra
    // lines affect the result.
    for (const char* line : lines)
        EXPECT_NE(contents.str().find(std::string("[info]") + line), std::string::npos) << line;
}

} // namespace
