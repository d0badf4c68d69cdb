// The error object of the sensor code: a context text, an extra error text and the SDK's last error text.
#pragma once

#include <string>

// The SDK's text of the last error of the calling thread's SDK calls; "" when the SDK binding is not
// loaded or the SDK has none.
std::string SdkLastErrorText();

// Thrown by value and caught by reference inside the same component; never crosses DS_Entry.
class QuorvikException
{
public:
    // With `bAddSdkError`, asks the SDK for the text of its last error (empty when the SDK binding is
    // not loaded). Build it before the binding is released.
    QuorvikException(std::string context, bool bAddSdkError, std::string error);

    // The context, a blank, the SDK's text when there is one, then a blank and the error when there is one.
    const std::string GetErrorText() const;

private:
    std::string m_strContext;
    std::string m_strError;
    std::string m_strSdkError;
};
