/*
 * Checks how CPU type numbers become display and short names, and how the machine's own type,
 * translation state and raw sysctl values are read. The names are checked from a plain table. The
 * machine tests first set KX_ variables in a sandbox, which decide what the system calls report,
 * and the fixture gathers the modal alerts so that a test can demand none, or exactly one.
 */
#include "shared/kit/ModalAlert.h"
#include "shared/kit/ProcessorArchitecture.h"

#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

namespace macOSSystem {
namespace {

TEST(ProcessorArchitecture, NamesEveryCPUType)
{
    struct Case {
        std::uint32_t cpuType;
        const char* display;
        const char* shortName;
    };
    // The flag 0x01000000 decides between 32 and 64 bits, and the rest gives the family. 15 holds
    // all the bits of 7 and also those of 12, yet must be Intel, so Intel has to win over Apple
    // Silicon. 6 holds the full bits of no family, so its number goes into the name, in
    // hexadecimal as 0x01000006 shows.
    const Case cases[] = {
        {0x01000007, "Intel 64-Bit", "x86_64"},
        {7, "Intel 32-Bit", "i386"},
        {0x0100000C, "Apple Silicon 64-Bit", "arm64"},
        {12, "Apple Silicon 32-Bit", "arm"},
        {18, "PowerPC 32-Bit", "PPC"},
        {0x01000012, "PowerPC 64-Bit", "PPC64"},
        // Families are matched by their bits, not by equality.
        {15, "Intel 32-Bit", "i386"},
        {13, "Apple Silicon 32-Bit", "arm"},
        {14, "Apple Silicon 32-Bit", "arm"},
        {0x16, "PowerPC 32-Bit", "PPC"},
        // Another ABI flag is not the 64-bit one.
        {0x0200000C, "Apple Silicon 32-Bit", "arm"},
        {6, "Unknown 6 32-Bit", "unkown 6_32"},
        {0x01000006, "Unknown 1000006 64-Bit", "unkown 1000006_64"},
        {0, "Unknown 0 32-Bit", "unkown 0_32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpuType);
        EXPECT_EQ(architectureDisplayName(c.cpuType), c.display);
        EXPECT_EQ(architectureShortName(c.cpuType), c.shortName);
    }
}

class ProcessorArchitectureMachine : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        // The handler captures this fixture, so TearDown has to take it away before the fixture is
        // destroyed.
        Tarnkit::setModalAlertHandler([this](const QString& message) { alerts << message; });
    }
    void TearDown() override
    {
        Tarnkit::setModalAlertHandler({});
        SandboxTest::TearDown();
    }
    QStringList alerts;
};

TEST_F(ProcessorArchitectureMachine, ReadsTheMacsCPUTypeWithTheCapabilityFlag)
{
    sandbox().setEnv("KX_CPU_TYPE", QByteArray("7"));
    sandbox().setEnv("KX_CPU_64BIT", QByteArray("1"));
    // 7 with the 64-bit capability gives 7 | 0x01000000 = 0x01000007.
    EXPECT_EQ(systemCPUArchitecture(), 0x01000007u);
    EXPECT_EQ(architectureShortName(systemCPUArchitecture()), "x86_64");

    // The capability flag is still 1 from above, so 12 is read as 0x0100000C.
    sandbox().setEnv("KX_CPU_TYPE", QByteArray("12"));
    EXPECT_EQ(architectureDisplayName(systemCPUArchitecture()), "Apple Silicon 64-Bit");

    sandbox().setEnv("KX_CPU_TYPE", QByteArray("7"));
    sandbox().setEnv("KX_CPU_64BIT", QByteArray("0"));
    EXPECT_EQ(systemCPUArchitecture(), 7u);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(ProcessorArchitectureMachine, TranslationStateIsZeroWhereTheSystemHasNoSuchVariable)
{
    sandbox().setEnv("KX_CPU_TYPE", QByteArray("12"));
    sandbox().setEnv("KX_PROCESS_TRANSLATED", QByteArray("1"));
    EXPECT_EQ(processIsTranslated(), 1);
    sandbox().setEnv("KX_PROCESS_TRANSLATED", QByteArray("0"));
    EXPECT_EQ(processIsTranslated(), 0);

    // An Intel Mac has no translation variable at all: native, not a failure.
    sandbox().setEnv("KX_CPU_TYPE", QByteArray("7"));
    sandbox().setEnv("KX_PROCESS_TRANSLATED", std::nullopt);
    EXPECT_EQ(processIsTranslated(), 0);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(ProcessorArchitectureMachine, SysctlGivesRawValuesOrOneAlert)
{
    sandbox().setEnv("KX_HW_MODEL", QByteArray("MacBookPro18,3"));
    sandbox().setEnv("KX_CPU_TYPE", QByteArray("7"));
    // A marker, to show that a failing sysctl leaves the caller's error text alone and tells of
    // the failure by a null block and an alert.
    QString error = QStringLiteral("kept");

    const kx::MemoryBlock model = sysctl(QStringLiteral("hw.model"), error);
    ASSERT_FALSE(model.isNull());
    // The name has 14 characters; the length 15 takes in the literal's terminator.
    EXPECT_EQ(model.toByteArray(), QByteArray("MacBookPro18,3", 15));   // with its NUL
    const kx::MemoryBlock type = sysctl(QStringLiteral("hw.cputype"), error);
    ASSERT_FALSE(type.isNull());
    EXPECT_EQ(type.size(), 4);
    EXPECT_EQ(type.uint32(0), 7u);
    EXPECT_TRUE(alerts.isEmpty());

    EXPECT_TRUE(sysctl(QStringLiteral("hw.nosuchthing"), error).isNull());
    EXPECT_EQ(error, "kept");
    EXPECT_EQ(alerts, QStringList{"There's a problem collecting \"hw.nosuchthing\" in macOSSystem.sysctl"});
}

} // namespace
} // namespace macOSSystem
