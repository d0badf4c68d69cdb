// Lookup in the tables of TWAIN value names, and the compile-time checks of the tables.
#include "twain/TwainNames.h"

namespace twainnames
{

// Binary search in findValue only works when each table's values rise strictly, so a duplicate
// value or a row put out of numeric order stops the build here. Such a row does not cause a wrong
// lookup at run time. Any new table belongs in this list too.
static_assert(isSorted(kCapabilityNames) && isSorted(kConditionCodeNames) && isSorted(kDataArgTypeNames) &&
                  isSorted(kDataGroupNames) && isSorted(kMessageNames) && isSorted(kReturnCodeNames) &&
                  isSorted(kItemTypeNames) && isSorted(kCompressionNames) && isSorted(kPixelTypeNames) &&
                  isSorted(kUnitNames) && isSorted(kTransferMechanismNames) && isSorted(kDuplexNames) &&
                  isSorted(kJobControlNames) && isSorted(kAlarmNames) && isSorted(kClearBufferNames) &&
                  isSorted(kPowerSupplyNames) && isSorted(kDeviceEventNames) && isSorted(kPrinterNames) &&
                  isSorted(kPrinterModeNames) && isSorted(kLanguageNames) &&
                  isSorted(kFeederAlignmentNames) && isSorted(kFeederOrderNames) &&
                  isSorted(kCameraSideNames) && isSorted(kSegmentedNames) && isSorted(kFeederPocketNames) &&
                  isSorted(kFilterNames) && isSorted(kFileFormatNames) && isSorted(kLightSourceNames) &&
                  isSorted(kOrientationNames) && isSorted(kBitOrderNames) && isSorted(kLightPathNames) &&
                  isSorted(kPixelFlavorNames) && isSorted(kPlanarChunkyNames) && isSorted(kPaperSizeNames) &&
                  isSorted(kBitDepthReductionNames) && isSorted(kFlipRotationNames) &&
                  isSorted(kBarcodeTypeNames) && isSorted(kBarcodeSearchModeNames) &&
                  isSorted(kFlashUsedNames) && isSorted(kImageFilterNames) && isSorted(kNoiseFilterNames) &&
                  isSorted(kOverscanNames) && isSorted(kFeederTypeNames) && isSorted(kIccProfileNames) &&
                  isSorted(kAutoSizeNames) && isSorted(kImageMergeNames) && isSorted(kExtImageInfoNames) &&
                  isSorted(kBarcodeRotationNames) && isSorted(kDeskewStatusNames) &&
                  isSorted(kMagTypeNames) && isSorted(kPatchCodeNames) && isSorted(kFileTypeNames) &&
                  isSorted(kEndOfJobNames),
              "every table is sorted by value");
// These four row counts are fixed, so adding or dropping a row in any of these tables fails the
// build until the number here is changed to match. Example: the paper sizes run from 0x0000 to
// 0x0036, which is 55 values, minus the absent 0x0008, giving 54.
static_assert(sizeof kCapabilityNames / sizeof kCapabilityNames[0] == 146 &&
                  sizeof kLanguageNames / sizeof kLanguageNames[0] == 114 &&
                  sizeof kPaperSizeNames / sizeof kPaperSizeNames[0] == 54 &&
                  sizeof kExtImageInfoNames / sizeof kExtImageInfoNames[0] == 72,
              "every named capability, language, paper size and extended image information");

// This is a lower-bound binary search. Rows before low hold smaller values, and rows from high
// onward hold values at least as large. When the two meet, low is the first row whose value is not
// smaller than the key. With a count of zero the loop is skipped and the result is null without
// touching the table.
const NamedValue* findValue(const NamedValue* table, std::size_t count, unsigned value)
{
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high)
    {
        // Computing mid as low plus half the gap keeps mid below count and avoids the overflow
        // that low + high could reach.
        const std::size_t mid = low + (high - low) / 2;
        // Trace for values {1, 3, 5} and key 4. mid 1 holds 3, which is less than 4, so low
        // becomes 2. mid 2 holds 5, so high becomes 2. The loop ends with low 2, and 5 is not 4,
        // so the result is null.
        if (table[mid].value < value)
            low = mid + 1;
        else
            high = mid;
    }
    // low can equal count when the key exceeds every value, so the bounds test must come before
    // the read. A row is returned only on an exact match, not the nearest one.
    return low < count && table[low].value == value ? &table[low] : nullptr;
}

} // namespace twainnames
