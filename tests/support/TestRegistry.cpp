/*
 * Builds the text of the window's registry key file and writes it under a configuration folder.
 * TTestRegistry points XDG_CONFIG_HOME at its own temporary folder for its lifetime and then puts
 * back whatever was there before.
 */
#include "TestRegistry.h"

#include "SimProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char* const KeyFolder = "/Marnovex/Sorvane Gadgets";

} // namespace

std::string ProvisionedValues(int Room, int Station)
{
    char Values[256];
    // Each value line ends in CRLF, and the dwords are written as eight hex digits, so room 12
    // becomes dword:0000000c.
    std::snprintf(Values, sizeof Values,
                  "\"UserName\"=\"Room 12\"\r\n\"RoomIndex\"=dword:%08x\r\n"
                  "\"TavixNad\"=dword:%08x\r\n\"Password\"=\"%s\"\r\n"
                  "\"LightCount\"=dword:00000004\r\n",
                  Room, Station, SimPassword);
    return Values;
}

std::string SimulatorValues(const TSimProcess& Sim, int Room, const std::string& Adapter)
{
    // Adds the simulator's address and port as one "address:port" string, followed by the adapter
    // name.
    return ProvisionedValues(Room, Sim.Station()) + "\"TavixStaticIP\"=\"" + Sim.Address() + ":" +
           std::to_string(Sim.Port()) + "\"\r\n\"EthernetAdapterID\"=\"" + Adapter + "\"\r\n";
}

std::string RegistryText(const std::string& Values)
{
    return "Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_CURRENT_USER\\Software\\Marnovex\\Sorvane Gadgets\\Quillory]\r\n" +
           Values + "\r\n";
}

std::string RegistryFileName(const std::string& ConfigHome)
{
    return ConfigHome + KeyFolder + "/Quillory.reg";
}

bool WriteRegistryFile(const std::string& ConfigHome, const std::string& Bytes)
{
    // The result of mkpath is not checked; if the folder cannot be made, opening the file fails
    // and the function returns false.
    QDir().mkpath(QString::fromStdString(ConfigHome + KeyFolder));
    QFile F(QString::fromStdString(RegistryFileName(ConfigHome)));
    return F.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           F.write(Bytes.data(), static_cast<qint64>(Bytes.size())) ==
               static_cast<qint64>(Bytes.size());
}

TTestRegistry::TTestRegistry()
{
    // FOld stays empty when the variable was unset, so the destructor removes the variable rather
    // than setting it to an empty string.
    if (const char* Old = std::getenv("XDG_CONFIG_HOME"))
        FOld = Old;
    ::setenv("XDG_CONFIG_HOME", FDir.path().toLocal8Bit().constData(), 1);
}

TTestRegistry::~TTestRegistry()
{
    if (FOld)
        ::setenv("XDG_CONFIG_HOME", FOld->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

void TTestRegistry::WriteRaw(const std::string& Bytes) const
{
    ASSERT_TRUE(WriteRegistryFile(Folder(), Bytes)) << FileName();
}

std::string TTestRegistry::Read() const
{
    QFile F(QString::fromStdString(FileName()));
    if (!F.open(QIODevice::ReadOnly))
        return {};
    return F.readAll().toStdString();
}

bool TTestRegistry::Exists() const
{
    return QFile::exists(QString::fromStdString(FileName()));
}
