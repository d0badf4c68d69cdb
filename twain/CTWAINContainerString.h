// CTWAINContainerString: the capability container of text values (TWTY_STR32 to TWTY_STR255).
#pragma once

#include "twain/CTWAINContainerList.h"

#include <string>
#include <vector>

// Texts are exchanged as fixed-size items of the container's item type. An item always ends with
// its terminator: a longer text is cut to the type's length (32, 64, 128 or 255 characters), and
// a text read from the application never runs past that length. Texts compare exactly. Its sets
// log no information lines.
class CTWAINContainerString : public CTWAINContainerList<std::string>
{
public:
    CTWAINContainerString(TW_UINT16 capId, TW_UINT16 itemType, TW_UINT16 getType, int supportedQueries,
                          TW_UINT16 getCurrentType, TW_UINT16 getDefaultType);
    ~CTWAINContainerString() override;

    // Appends the text to both lists; the first text, or the last one added as default, becomes
    // current and default. Always true.
    bool Add(const std::string& value, bool isDefault = false);

    // False, leaving `value` alone, when the query mask lacks TWQC_GETCURRENT / TWQC_GETDEFAULT or
    // there is no such value.
    bool GetCurrent(std::string& value);
    bool GetDefault(std::string& value);

    // A one-value container takes any text as its only one; otherwise the text must be in the
    // current list (false, nothing changed, when it is not).
    bool SetCurrent(const std::string& value);

    // First position of exactly this text in the current list, -1 when none.
    int getIndexForValue(const std::string& value) const;

    // The text of one item of the container's item type: up to its first zero byte, and never more
    // than the type's text length.
    std::string getValue(const TW_UINT8* item) const;

protected:
    bool isValidType(TW_UINT16 itemType) override;

    // Writes the first `count` texts of the current list as items, each cleared and terminated.
    void fillValues(TW_UINT8* destination, std::size_t count) const override;

    std::string readItem(const TW_UINT8* item, TW_UINT16 itemType) const override;
    void writeOneValue(TW_UINT8* item, const std::string& value) const override;

    unsigned int m_nItemSize;   // bytes of one item
    unsigned int m_nTextLength; // characters an item holds before its terminator
};
