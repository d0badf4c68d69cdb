// The error object of the sensor code: a context text, an extra error text and the SDK's last error text.
#include "source/QuorvikException.h"

#include "source/DynamicLoadQuorvik.h"

#include <cstring>
#include <utility>

std::string SdkLastErrorText()
{
    if (gpDynamicLoadQuorvik == nullptr || gpDynamicLoadQuorvik->m_Sensa2_GetLastErrorText == nullptr)
        return std::string();
    char buffer[512] = {};
    gpDynamicLoadQuorvik->m_Sensa2_GetLastErrorText(buffer, static_cast<int>(sizeof(buffer)));
    // The SDK may fill the whole buffer without a terminating NUL: never read past it.
    buffer[sizeof(buffer) - 1] = '\0';
    return std::string(buffer, std::strlen(buffer));
}

QuorvikException::QuorvikException(std::string context, bool bAddSdkError, std::string error)
    : m_strContext(std::move(context)), m_strError(std::move(error))
{
    if (bAddSdkError)
        m_strSdkError = SdkLastErrorText();
}

const std::string QuorvikException::GetErrorText() const
{
    std::string text = m_strContext + " ";
    if (!m_strSdkError.empty())
        text += m_strSdkError;
    if (!m_strError.empty())
        text += " " + m_strError;
    return text;
}
