// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/settings.h"

#include <QCoreApplication>
#include <QVariant>

namespace {

QString qs(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), int(utf8.size()));
}

}  // namespace

TSettings::TSettings() = default;

TSettings::TSettings(const std::string& group)
{
    if (!group.empty())
        beginGroup(qs(group));
}

void TSettings::setGlobalRoot(const std::string& organization, const std::string& program,
                              const std::string& domain)
{
    QCoreApplication::setOrganizationName(qs(organization));
    QCoreApplication::setOrganizationDomain(qs(domain));
    QCoreApplication::setApplicationName(qs(program));
}

bool TSettings::exists()
{
    return !childGroups().isEmpty() || !childKeys().isEmpty();
}

bool TSettings::readString(const std::string& key, std::string& value)
{
    QVariant v = this->value(qs(key), QVariant());
    if (!v.isValid() || !v.convert(QMetaType::QString))
        return false;
    value = v.toString().toUtf8().toStdString();
    return true;
}

bool TSettings::readInteger(const std::string& key, int& value)
{
    QVariant v = this->value(qs(key), QVariant());
    if (!v.isValid() || !v.convert(QMetaType::Int))
        return false;
    value = v.toInt();
    return true;
}

bool TSettings::readByteArray(const std::string& key, std::vector<char>& value)
{
    QVariant v = this->value(qs(key), QVariant());
    if (!v.isValid() || !v.convert(QMetaType::QByteArray))
        return false;
    const QByteArray bytes = v.toByteArray();
    value.assign(bytes.constData(), bytes.constData() + bytes.size());
    return true;
}

bool TSettings::writeValue(const std::string& key, const QVariant& value)
{
    setValue(qs(key), value);
    sync();
    return status() == QSettings::NoError;
}

bool TSettings::writeString(const std::string& key, const std::string& value)
{
    return writeValue(key, qs(value));
}

bool TSettings::writeInteger(const std::string& key, int value)
{
    return writeValue(key, value);
}

bool TSettings::writeByteArray(const std::string& key, const std::vector<char>& value)
{
    return writeValue(key, QByteArray(value.data(), int(value.size())));
}
