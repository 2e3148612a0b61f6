#pragma once

// The window's registry key as the tests and the benchmarks write it: the
// values of a provisioned room, those of a room pointed at the simulator, and
// the key file in a configuration folder of their own.

#include <QTemporaryDir>

#include <optional>
#include <string>

class TSimProcess;

// The provisioned values of a panel that is set up, for room Room of the
// controller at station Station.
std::string ProvisionedValues(int Room = 1, int Station = 2);

// A room pointed at this simulator: the provisioned values for its station,
// its address as the static address, and the adapter it is reached on.
std::string SimulatorValues(const TSimProcess& Sim, int Room = 1,
                            const std::string& Adapter = "lo");

// The key with these value lines, as a provisioner writes it.
std::string RegistryText(const std::string& Values);

// The key file under the configuration folder ConfigHome, and writing it
// there with these bytes; false when it cannot be written.
std::string RegistryFileName(const std::string& ConfigHome);
bool WriteRegistryFile(const std::string& ConfigHome, const std::string& Bytes);

// Points XDG_CONFIG_HOME at a new temporary folder for its lifetime, so that
// the window's registry key is the file Quillory.reg there.
class TTestRegistry
{
public:
    TTestRegistry();
    ~TTestRegistry();
    TTestRegistry(const TTestRegistry&) = delete;
    TTestRegistry& operator=(const TTestRegistry&) = delete;

    std::string Folder() const { return FDir.path().toStdString(); }
    std::string FileName() const { return RegistryFileName(Folder()); }

    void Write(const std::string& Values) const { WriteRaw(RegistryText(Values)); }
    void WriteRaw(const std::string& Bytes) const;
    // The file's text; empty when it does not exist.
    std::string Read() const;
    bool Exists() const;

private:
    QTemporaryDir FDir;
    std::optional<std::string> FOld;
};
