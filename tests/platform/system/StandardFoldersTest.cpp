#include "platform/system/MachineFacts.h"
#include "platform/system/StateRoot.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/SystemVersion.h"

#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace kx::system {
namespace {

class StandardFolders : public kxtest::SandboxTest {};

TEST_F(StandardFolders, UserFoldersFollowHomeAndSystemFoldersFollowTheRoot)
{
    const QString home = sandbox().home();
    const QString root = sandbox().root();
    EXPECT_EQ(folders::home(), home);
    EXPECT_EQ(folders::desktop(), home + "/Desktop");
    EXPECT_EQ(kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::Preferences), home + "/Library/Preferences");
    EXPECT_EQ(kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::Caches), home + "/Library/Caches");
    EXPECT_EQ(kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::ApplicationSupport), home + "/Library/Application Support");
    EXPECT_EQ(folders::keychains(), home + "/Library/Keychains");
    EXPECT_EQ(folders::userTrash(), home + "/.Trash");
    EXPECT_EQ(folders::usersShared(), root + "/Users/Shared");
    EXPECT_EQ(folders::applications(), root + "/Applications");
    EXPECT_EQ(folders::systemPath("/Users/Shared/kxhelper"), root + "/Users/Shared/kxhelper");
    EXPECT_EQ(folders::systemPath("relative/x"), "relative/x");
    // The Mac path is cleaned on its own, as macOS does: nothing climbs out of the root.
    for (const auto& [mac, below] : std::initializer_list<std::pair<const char*, const char*>>{
             {"/", ""}, {"/..", ""}, {"/../outside", "/outside"}, {"/a/../../x", "/x"}, {"//..//x", "/x"},
             {"/./Applications/./", "/Applications"}, {"/Library/../../../../etc", "/etc"}})
        EXPECT_EQ(folders::systemPath(mac), root + below) << mac;

    // An unset or empty root is the real one.
    for (const std::optional<QByteArray>& unset : {std::optional<QByteArray>(), std::optional<QByteArray>("")}) {
        sandbox().setEnv("KX_ROOT", unset);
        EXPECT_EQ(folders::systemRoot(), "/");
        EXPECT_EQ(folders::applications(), "/Applications");
    }
}

TEST_F(StandardFolders, SystemVersionTextsFollowTheEmulatedVersion)
{
    struct Case {
        const char* setting;
        const char* product;
        const char* text;
    } cases[] = {
        {"14.5", "14.5", "Version 14.5 (Build 23F79)"},
        {"10.13.6", "10.13.6", "Version 10.13.6 (Build 17G66)"},
        {"13.4.0", "13.4", "Version 13.4 (Build 22F66)"},
        {"12.6 (21G999)", "12.6", "Version 12.6 (Build 21G999)"},
        {"15.2 24C101", "15.2", "Version 15.2 (Build 24C101)"},
        {"26", "26.0", nullptr},
        {"garbage", "14.5", "Version 14.5 (Build 23F79)"},   // unreadable: the default
        {"", "14.5", "Version 14.5 (Build 23F79)"},
    };
    for (const Case& c : cases) {
        sandbox().setMacOSVersion(c.setting);
        const SystemVersion version = SystemVersion::current();
        EXPECT_EQ(version.productVersion(), c.product) << c.setting;
        if (c.text) {
            EXPECT_EQ(version.versionString(), c.text) << c.setting;
        }
        EXPECT_TRUE(version.versionString().startsWith(QStringLiteral("Version %1 (Build ").arg(c.product)));
    }
    sandbox().setMacOSVersion("10.15.7");
    EXPECT_EQ(SystemVersion::current().major(), 10);
    EXPECT_EQ(SystemVersion::current().minor(), 15);
    EXPECT_EQ(SystemVersion::current().patch(), 7);
}

TEST_F(StandardFolders, MachineFactsComeFromSettingsOrTheHost)
{
    sandbox().setEnv("KX_HW_MODEL", QByteArray("Macmini8,1"));
    sandbox().setEnv("KX_CPU_BRAND", QByteArray("Intel(R) Core(TM) i7-8700B CPU @ 3.20GHz"));
    sandbox().setEnv("KX_CPU_FREQUENCY", QByteArray("3200000000"));
    sandbox().setEnv("KX_CPU_TYPE", QByteArray("7"));
    sandbox().setEnv("KX_MEMORY_BYTES", QByteArray("17179869184"));
    sandbox().setEnv("KX_PROCESS_TRANSLATED", std::nullopt);

    auto integer = [](const char* name) -> std::uint64_t {
        const QByteArray raw = machine::sysctl(name).value();
        std::uint64_t value = 0;
        std::memcpy(&value, raw.constData(), size_t(raw.size()));
        return value;
    };
    EXPECT_EQ(machine::sysctl("hw.model").value(), QByteArray("Macmini8,1", 11));
    EXPECT_EQ(machine::sysctl("machdep.cpu.brand_string").value(),
              QByteArray("Intel(R) Core(TM) i7-8700B CPU @ 3.20GHz") + '\0');
    EXPECT_EQ(machine::sysctl("hw.cputype").value().size(), 4);
    EXPECT_EQ(integer("hw.cputype"), 7u);
    EXPECT_EQ(integer("hw.cpufrequency"), 3200000000u);
    EXPECT_EQ(integer("hw.memsize"), 17179869184u);
    EXPECT_EQ(machine::sysctl("kern.osversion").value(), QByteArray("23F79", 6));

    // An Intel Mac has no translation variable; unknown names fail with ENOENT.
    EXPECT_EQ(machine::sysctl("sysctl.proc_translated").error().error, ENOENT);
    EXPECT_EQ(machine::sysctl("hw.nonsense").error().message, QStringLiteral("No such file or directory"));
    sandbox().setEnv("KX_PROCESS_TRANSLATED", QByteArray("1"));
    EXPECT_EQ(integer("sysctl.proc_translated"), 1u);

    // Without settings the host answers.
    for (const char* name : {"KX_HW_MODEL", "KX_CPU_FREQUENCY", "KX_MEMORY_BYTES", "KX_CPU_TYPE"})
        sandbox().setEnv(name, std::nullopt);
    EXPECT_GT(machine::physicalMemory(), 64u * 1024 * 1024);
    EXPECT_FALSE(machine::model().isEmpty());
    EXPECT_TRUE(machine::cpuType() == 7 || machine::cpuType() == 12);
}

TEST(MachineFactsParsing, ReadsTheProcFiles)
{
    const QByteArray cpuinfo = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"
                               "cpu MHz\t\t: 2199.998\n\nprocessor\t: 1\nmodel name\t: other\n";
    EXPECT_EQ(machine::brandFromCpuInfo(cpuinfo), "Intel(R) Xeon(R) CPU @ 2.20GHz");
    EXPECT_EQ(machine::frequencyFromCpuInfo(cpuinfo), 2199998000u);
    EXPECT_EQ(machine::frequencyFromCpuInfo("processor : 0\nBogoMIPS : 50.00\n"), 0u);
    EXPECT_EQ(machine::brandFromCpuInfo("processor : 0\nBogoMIPS : 50.00\n"), "");
    EXPECT_EQ(machine::memoryFromMemInfo("MemTotal:       24682084 kB\nMemFree: 1 kB\n"), 24682084ull * 1024);
    EXPECT_EQ(machine::memoryFromMemInfo("nothing"), 0u);
}

} // namespace
} // namespace kx::system
