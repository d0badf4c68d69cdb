// The default value of one key of "processing.ini".
#pragma once

#include <QVariant>

class SettingParameter
{
public:
    explicit SettingParameter(const QVariant& defaultValue = QVariant()) : m_DefaultValue(defaultValue) {}

    QVariant GetDefautlValue() const { return m_DefaultValue; }

private:
    QVariant m_DefaultValue;
};
