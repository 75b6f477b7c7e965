// Data log files: the header and record bytes, saving and opening through the logger, and the
// files that are cut, foreign or of the older layout.
#include "live/DataLogFile.h"
#include "live/KveloLog.h"
#include "support/FakeDialogs.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One sample of the values a record is built from.
struct Values {
    // The order of these fields is the order positional initialisers fill, so {7, 50, 128, 200, 3,
    // 900, 255, -5, 20, 90, 130, -7} sets Converter 7, Marker 50, Enrichment 128, Maf 200, Tps 3,
    // Angle 900, O2 255, Corr -5, and so on. Reordering them silently changes every such case.
    // Designated initialisers may name only some fields, and the rest stay 0.
    int32_t Converter = 0, Marker = 0, Enrichment = 0, Maf = 0, Tps = 0, Angle = 0, O2 = 0, Corr = 0, Iat = 0,
            Ect = 0, O2sm = 0, LogCorr = 0;
};

// Each field goes to its own channel. The angle alone goes to a raw channel rather than a log
// channel.
TLogSample SampleOf(const Values& v)
{
    TLogSample s;
    s[LogChannel::Converter] = v.Converter;
    s[LogChannel::Marker] = v.Marker;
    s[LogChannel::Enrichment] = v.Enrichment;
    s[LogChannel::MAF] = v.Maf;
    s[LogChannel::TPS] = v.Tps;
    s[RawChannel::TpsAngle] = v.Angle;
    s[LogChannel::O2] = v.O2;
    s[LogChannel::Corr] = v.Corr;
    s[LogChannel::IAT] = v.Iat;
    s[LogChannel::ECT] = v.Ect;
    s[LogChannel::O2SM] = v.O2sm;
    s[LogChannel::LogCorr] = v.LogCorr;
    // Because this value never reaches the file, a save-and-open round trip shows the angle in RPM
    // rather than 1234.
    s[LogChannel::RPM] = 1234;  // never saved
    return s;
}

// Adjacent literals such as "0a14" "4b76456c4f" join into one hex string before they are decoded,
// so the groups only mark where header and record fields begin.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// The header begins with the two bounds, one low byte each: 0x123 and 7 give 23 07. The five
// marker bytes and the fixed bytes follow, with 01 as the version. The record is 15 bytes, mostly
// one low byte per field. The angle is two bytes, high first, so 900 gives 03 84. Corr and LogCorr
// are a magnitude byte followed by a sign byte, 80 when negative: -5 gives 05 80, and 300 gives 2c
// 00.
TEST(DataLogFormat, HeaderAndRecordsAreByteExact)
{
    struct Case {
        const char* what;
        Values values;
        const char* record;  // 15 bytes in hex
    };
    const Case cases[] = {
        {"zeros", {}, "000000000000000000000000000000"},
        {"each field in its place", {7, 50, 128, 200, 3, 900, 255, -5, 20, 90, 130, -7},
         "073280c80303" "84ff0580145a82" "0780"},
        {"values cut to their low byte", {0x1FF, 0x164, 0, 0, 0, 0x1234, 0x1AB, 300, 0x101, 0, 0x1FE, 256},
         "ff640000001234ab2c0001" "00fe" "0000"},
        {"the sign byte of a negative 256 keeps a zero magnitude", {.Corr = -256, .LogCorr = -300},
         "000000000000000000800000002c80"},
    };
    for (const Case& c : cases) {
        TLogChannels channels;
        channels.Append(SampleOf(c.values));
        const QByteArray file = datalog::Encode(channels, datalog::RecordCount(channels), 0x123, 7);
        // 15 header bytes and one 15-byte record.
        ASSERT_EQ(file.size(), 30) << c.what;
        EXPECT_EQ(file.left(15).toHex(), QByteArray("2307" "4b76456c4f" "00" "0000" "01" "00000000")) << c.what;
        EXPECT_EQ(file.mid(15).toHex(), QByteArray(c.record)) << c.what;
    }
}

// The bounds 0a 14 read back as 10 and 20 in every case that is a log. A marked header whose
// version byte is not 01 has nine more bytes, 24 in all, and 8-byte records. A header without the
// marker has 8-byte records from byte 15.
TEST(DataLogFormat, FilesOfEveryLayoutDecodeIntoTheirWholeRecords)
{
    const QByteArray v1Header = Hex("0a14" "4b76456c4f" "00" "0000" "01" "00000000");
    const QByteArray v2Header = Hex("0a14" "4b76456c4f" "00" "0000" "02" "00000000") + QByteArray(9, '\x55');
    const QByteArray bareHeader = Hex("0a14" "000000000000000000000000" "00");
    const QByteArray record = Hex("07320080030384ff05011e5a8205ff");  // Corr -5 (sign 0x01), LogCorr -5 (sign 0xff)
    // These are the first eight bytes of the record above, Converter through O2. The 8-byte
    // layouts therefore give the same values up to O2, and zero for every field after it.
    const QByteArray oldRecord = Hex("0732008003" "0384" "ff");

    struct Case {
        const char* what;
        QByteArray bytes;
        datalog::Decoded::Status result;
        std::size_t records;
        int recordBytes;
    };
    using S = datalog::Decoded::Status;
    // Anything under 15 bytes, empty included, is not a log. A marked header that ends before its
    // 24th byte is cut with zero records. A trailing part of a record is dropped and marks the
    // file as cut.
    const Case cases[] = {
        {"version 1, two records", v1Header + record + record, S::Complete, 2, 15},
        {"version 1, a piece of a third", v1Header + record + record + record.left(7), S::Cut, 2, 15},
        {"header only", v1Header, S::Complete, 0, 15},
        {"marked, another version: 24-byte header, 8-byte records", v2Header + oldRecord + oldRecord + oldRecord,
         S::Complete, 3, 8},
        {"marked old layout cut inside its header", v2Header.left(20), S::Cut, 0, 8},
        {"no marker: 8-byte records from byte 15", bareHeader + oldRecord + oldRecord, S::Complete, 2, 8},
        {"shorter than a header", v1Header.left(14), S::NotALog, 0, 15},
        {"empty", QByteArray(), S::NotALog, 0, 15},
    };
    for (const Case& c : cases) {
        const datalog::Decoded d = datalog::Decode(c.bytes);
        EXPECT_EQ(d.Result, c.result) << c.what;
        EXPECT_EQ(d.Records, c.records) << c.what;
        EXPECT_EQ(d.Channels.Samples(), c.records) << c.what;
        // A failed decode is checked only for zero records. Its layout and bounds mean nothing.
        if (c.result == S::NotALog) continue;
        EXPECT_EQ(d.RecordBytes, c.recordBytes) << c.what;
        EXPECT_EQ(d.TpsCalMin, 10) << c.what;
        EXPECT_EQ(d.TpsCalMax, 20) << c.what;
        for (std::size_t i = 0; i < d.Records; ++i) {
            const TLogChannels& ch = d.Channels;
            EXPECT_EQ(ch[LogChannel::Converter][i], 7);
            EXPECT_EQ(ch[LogChannel::Marker][i], 50);
            EXPECT_EQ(ch[LogChannel::MAF][i], 128);
            EXPECT_EQ(ch[RawChannel::TpsAngle][i], 900) << "high byte first";
            EXPECT_EQ(ch[LogChannel::RPM][i], 900) << "the angle goes to RPM too";
            EXPECT_EQ(ch[LogChannel::O2][i], 255);
            // Fields after O2 exist only in 15-byte records. In 8-byte records they decode as 0,
            // and Corr and LogCorr do so despite their sign bytes in the full record.
            const bool full = c.recordBytes == 15;
            EXPECT_EQ(ch[LogChannel::Corr][i], full ? -5 : 0) << "any sign byte but 0 is negative";
            EXPECT_EQ(ch[LogChannel::IAT][i], full ? 30 : 0);
            EXPECT_EQ(ch[LogChannel::ECT][i], full ? 90 : 0);
            EXPECT_EQ(ch[LogChannel::O2SM][i], full ? 130 : 0);
            EXPECT_EQ(ch[LogChannel::LogCorr][i], full ? -5 : 0);
        }
        // Decode fills only the channels a layout carries. The rest must have no entries at all,
        // not a column of zeros.
        EXPECT_TRUE(d.Channels[RawChannel::Word7].Empty()) << "the other raw channels stay empty";
        EXPECT_TRUE(d.Channels[LogChannel::Spare1].Empty());
    }
}

// The logger's file operations, in a scratch folder, with recorded message boxes.
class LogFiles : public ::testing::Test {
protected:
    // QTemporaryDir can fail to create its folder. Every path below lives in it and is removed
    // with it.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path(const QString& name) const { return dir.filePath(name); }
    void Record(std::initializer_list<Values> samples)
    {
        for (const Values& v : samples) logger.AppendSample(SampleOf(v));
    }
    // Copies channel c out through the logger's ReadChannels callback, so the checks compare plain
    // vectors.
    std::vector<int32_t> Channel(LogChannel c) const
    {
        return logger.ReadChannels([c](const TLogChannels& ch) {
            std::vector<int32_t> out;
            for (std::size_t i = 0; i < ch[c].Size(); ++i) out.push_back(ch[c][i]);
            return out;
        });
    }
    static QByteArray Contents(const QString& path) { return testsupport::FileBytes(path); }
    static void Write(const QString& path, const QByteArray& bytes) { testsupport::WriteFileBytes(path, bytes); }

    // Members are built in declaration order, so the recorded message boxes exist before the
    // logger does and are destroyed after it.
    testsupport::FakeDialogs dialogs;
    QTemporaryDir dir;
    TKveloBroadcaster bus;
    TKveloLog logger{nullptr, &bus, nullptr, nullptr};
};

// The extension is added unless the name already ends in ".log" with exactly that case: "run.LOG"
// becomes "run.LOG.log". Each save also sets LogFileName to the path actually written.
TEST_F(LogFiles, TheNameGetsItsExtensionOnlyWhenItLacksItExactly)
{
    Record({{.Converter = 1}, {.Converter = 2}, {.Converter = 3}});
    const struct {
        const char* given;
        const char* written;
    } cases[] = {{"run", "run.log"}, {"run.log", "run.log"}, {"run.LOG", "run.LOG.log"}, {"a.log.txt", "a.log.txt.log"}};
    for (const auto& c : cases) {
        logger.SaveLog(Path(c.given));
        // Three records give a 15-byte header plus 45 record bytes.
        EXPECT_EQ(Contents(Path(c.written)).size(), 60) << c.given << ": 15 + 3 x 15 bytes";
        EXPECT_EQ(logger.LogFileName, Path(c.written));
    }
    EXPECT_FALSE(QFile::exists(Path("run.LOG"))) << "no file under the name as given";
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

// With no samples, saving neither writes a file nor shows a message.
TEST_F(LogFiles, AnEmptyRecordWritesNothingAndSaysNothing)
{
    logger.SaveLog(Path("empty"));
    EXPECT_FALSE(QFile::exists(Path("empty.log")));
    EXPECT_TRUE(dialogs.Messages().isEmpty());
}

// A save writes the bounds held by the logger. These stay 0 and 0 until a file is opened, and each
// opened file replaces them, trip.log included.
TEST_F(LogFiles, SavedThenOpenedGivesTheSameSamplesAndTheCalibrationBoundsComeOnlyFromAFile)
{
    Record({{7, 50, 128, 200, 3, 900, 255, -5, 20, 90, 130, -7}, {1, 0, 0, 0, 0, 455, 26, 300, 0, 0, 0, 0}});
    logger.SaveLog(Path("trip"));
    EXPECT_EQ(Contents(Path("trip.log")).left(2), QByteArray(2, '\0')) << "no log opened yet: bounds 0 and 0";

    // A header with no records: bounds 1e and aa, read back as 30 and 170.
    Write(Path("bounds.log"), Hex("1eaa" "4b76456c4f" "00" "0000" "01" "00000000"));
    logger.OpenLog(Path("bounds.log"));
    EXPECT_EQ(logger.TpsCalMin, 30);
    EXPECT_EQ(logger.TpsCalMax, 170);

    logger.OpenLog(Path("trip.log"));
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    EXPECT_EQ(logger.TpsCalMin, 0);
    EXPECT_EQ(Channel(LogChannel::Converter), (std::vector<int32_t>{7, 1}));
    EXPECT_EQ(Channel(LogChannel::Marker), (std::vector<int32_t>{50, 0}));
    EXPECT_EQ(Channel(LogChannel::Corr), (std::vector<int32_t>{-5, 44})) << "300 keeps its low byte";
    EXPECT_EQ(Channel(LogChannel::LogCorr), (std::vector<int32_t>{-7, 0}));
    EXPECT_EQ(Channel(LogChannel::O2SM), (std::vector<int32_t>{130, 0}));
    EXPECT_EQ(Channel(LogChannel::RPM), (std::vector<int32_t>{900, 455})) << "RPM is not saved: it comes back as the angle";
    EXPECT_EQ(logger.LogFileName, Path("trip.log"));
    // Two samples are kept and read back, yet they are below the 118 needed for HasData.
    EXPECT_FALSE(logger.HasData) << "fewer than 118 samples are not drawn";

    logger.SaveLog(Path("again"));
    // Only the records are compared after the 15-byte header.
    EXPECT_EQ(Contents(Path("again.log")).mid(15), Contents(Path("trip.log")).mid(15));
}

// The record has Converter 5, O2 0x11 and zeros elsewhere. Three whole records plus seven bytes
// load three samples, and the message reports the count 3.
TEST_F(LogFiles, AFileThatIsCutGivesItsWholeRecordsAndSaysSo)
{
    const QByteArray header = Hex("0000" "4b76456c4f" "00" "0000" "01" "00000000");
    const QByteArray record = Hex("05000000000000" "11" "0000000000" "0000");
    Write(Path("cut.log"), header + record + record + record + record.left(7));
    logger.OpenLog(Path("cut.log"));
    EXPECT_EQ(Channel(LogChannel::O2), (std::vector<int32_t>{0x11, 0x11, 0x11}));
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_EQ(dialogs.Messages().front(), TKveloLog::CutLogText.arg(3));
    EXPECT_TRUE(dialogs.Messages().front().contains("Файл"));
}

// Each failure shows one message: a 6-byte file is not a log, a missing file cannot be opened, and
// a folder is named by its path. None of the three opens replaces the loaded samples or the bound
// set by hand.
TEST_F(LogFiles, WhatIsNotALogLeavesTheRecordLoadedBefore)
{
    Record({{.Converter = 9}, {.Converter = 8}});
    logger.TpsCalMin = 12;
    Write(Path("short.log"), QByteArray("KvElO\x01", 6));
    logger.OpenLog(Path("short.log"));
    logger.OpenLog(Path("missing.log"));
    QDir(dir.path()).mkdir("folder.log");
    logger.OpenLog(Path("folder.log"));

    const QStringList messages = dialogs.Messages();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], TKveloLog::NotALogText);
    EXPECT_TRUE(messages[1].startsWith("Can't open file " + Path("missing.log"))) << messages[1].toStdString();
    EXPECT_TRUE(messages[1].contains("Не удаётся открыть файл"));
    EXPECT_TRUE(messages[2].contains(Path("folder.log"))) << messages[2].toStdString();
    EXPECT_EQ(Channel(LogChannel::Converter), (std::vector<int32_t>{9, 8}));
    EXPECT_EQ(logger.TpsCalMin, 12);
}

// No marker, so the layout is 8-byte records from byte 15. The record 09 00 00 00 00 00 01 20
// gives Converter 9, an angle of 1, which also becomes RPM, and O2 0x20. The bounds come from
// bytes 01 02.
TEST_F(LogFiles, AFileWithoutTheMarkerIsReadInTheOlderLayout)
{
    Write(Path("old.log"), Hex("0102" "000000000000000000000000" "00") + Hex("09000000000001" "20") +
                               Hex("0a000000000002" "21"));
    logger.OpenLog(Path("old.log"));
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    EXPECT_EQ(Channel(LogChannel::Converter), (std::vector<int32_t>{9, 10}));
    EXPECT_EQ(Channel(LogChannel::RPM), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Channel(LogChannel::O2), (std::vector<int32_t>{0x20, 0x21}));
    EXPECT_EQ(Channel(LogChannel::Corr), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(logger.TpsCalMax, 2);
}

// While Recording is set, the open is refused before the file is read, and the samples recorded so
// far stay.
TEST_F(LogFiles, OpeningWhileLiveDataRecordsIsRefused)
{
    Record({{.Converter = 4}});
    Write(Path("other.log"), Hex("0000" "4b76456c4f" "00" "0000" "01" "00000000"));
    logger.Recording = true;
    logger.OpenLog(Path("other.log"));
    EXPECT_EQ(dialogs.Messages(), QStringList{TKveloLog::OpenWhileRecordingText});
    EXPECT_EQ(Channel(LogChannel::Converter), std::vector<int32_t>{4});
}

// A writable file is overwritten. A folder of that name gives CannotDeleteText and stays a folder.
// A missing folder, or a plain file used as a folder, gives NoPermissionText. QDir::Files leaves
// the busy.log folder out of the listing, so only real files are counted.
TEST_F(LogFiles, AFileThatCannotBeReplacedOrWrittenIsReportedAndTheOldOneStays)
{
    Record({{.Converter = 1}});
    Write(Path("keep.log"), "old contents");
    logger.SaveLog(Path("keep"));
    EXPECT_EQ(Contents(Path("keep.log")).size(), 30) << "a writable old file is replaced";

    QDir(dir.path()).mkdir("busy.log");
    logger.SaveLog(Path("busy.log"));
    EXPECT_TRUE(QFileInfo(Path("busy.log")).isDir());

    logger.SaveLog(Path("no/such/folder/run"));
    Write(Path("plain"), "a plain file");
    logger.SaveLog(Path("plain/run"));
    EXPECT_EQ(dialogs.Messages(),
              (QStringList{TKveloLog::CannotDeleteText, TKveloLog::NoPermissionText, TKveloLog::NoPermissionText}));
    EXPECT_EQ(Contents(Path("plain")), "a plain file");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"keep.log", "plain"}))
        << "no temporary file is left";
}

// A record long enough to be saved and opened in several blocks (the save copies a few thousand
// samples at a time, the open reads a megabyte at a time): every sample comes through, in order,
// in every layout, whole or cut.
TEST_F(LogFiles, LongRecordsAreSavedAndOpenedWholeAcrossTheirBlocks)
{
    const int n = 150000;  // more than two open blocks of 15-byte records, and of 8-byte ones
    // Every field varies with i on its own period, so a record shifted across a block boundary
    // would show. Angle reaches 900, Corr spans -150..149 and LogCorr -40..40, so both signs and
    // both angle bytes are exercised.
    for (int i = 0; i < n; ++i)
        logger.AppendSample(SampleOf({.Converter = i & 0xFF,
                                      .Marker = i % 7 == 0 ? 100 : 0,
                                      .Enrichment = (i * 3) & 0xFF,
                                      .Maf = (i / 5) & 0xFF,
                                      .Tps = (i / 11) & 0xFF,
                                      .Angle = i % 901,
                                      .O2 = (i * 7) & 0xFF,
                                      .Corr = i % 300 - 150,
                                      .Iat = i % 60,
                                      .Ect = i % 90,
                                      .O2sm = (i / 3) & 0xFF,
                                      .LogCorr = 40 - i % 81}));
    // The reference is the logger's own samples encoded in one piece with bounds 0 and 0, the
    // bounds a logger has before any file is opened.
    const QByteArray expected =
        logger.ReadChannels([](const TLogChannels& c) { return datalog::Encode(c, datalog::RecordCount(c), 0, 0); });
    logger.SaveLog(Path("long"));
    ASSERT_EQ(Contents(Path("long.log")).size(), expected.size());
    EXPECT_TRUE(Contents(Path("long.log")) == expected) << "the blocks make the same file as one piece";

    const QByteArray v1 = Contents(Path("long.log"));
    const QByteArray marked = Hex("0a14"
                                  "4b76456c4f"
                                  "00"
                                  "0000"
                                  "02"
                                  "00000000") +
                              QByteArray(9, '\x55');
    const QByteArray bare = Hex("0a14"
                                "000000000000000000000000"
                                "00");
    QByteArray oldRecords;
    // Takes the first eight bytes of each 15-byte record, the part the older layout keeps.
    for (int i = 0; i < n; ++i) oldRecords += v1.mid(15 + 15 * i, 8);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"version 1", v1},
        {"version 1 cut", v1.left(v1.size() - 4)},
        {"marked older layout", marked + oldRecords},
        {"marked older layout cut", marked + oldRecords + "abc"},
        {"no marker", bare + oldRecords},
    };
    for (const auto& c : cases) {
        dialogs.Clear();
        Write(Path("case.log"), c.bytes);
        logger.OpenLog(Path("case.log"));
        // Decoding the whole byte array at once is the reference that the logger's block-by-block
        // open must match, channel by channel and sample by sample.
        const datalog::Decoded whole = datalog::Decode(c.bytes);
        logger.ReadChannels([&](const TLogChannels& got) {
            ASSERT_EQ(got.Samples(), whole.Records) << c.what;
            // An ASSERT inside the lambda returns only from the lambda, so the checks after
            // ReadChannels still run.
            for (std::size_t k = 0; k < got.RawChannels.size(); ++k)
                ASSERT_EQ(got.RawChannels[k].Size(), whole.Channels.RawChannels[k].Size()) << c.what;
            for (std::size_t k = 0; k < got.LogChannels.size(); ++k) {
                ASSERT_EQ(got.LogChannels[k].Size(), whole.Channels.LogChannels[k].Size()) << c.what;
                for (std::size_t i = 0; i < got.LogChannels[k].Size(); ++i)
                    ASSERT_EQ(got.LogChannels[k][i], whole.Channels.LogChannels[k][i])
                        << c.what << ", channel " << k << ", sample " << i;
            }
        });
        // Only a cut file gives a message, and it carries the count of whole records.
        const bool cut = whole.Result == datalog::Decoded::Status::Cut;
        EXPECT_EQ(dialogs.Messages(), cut ? QStringList{TKveloLog::CutLogText.arg(whole.Records)} : QStringList{})
            << c.what;
        // 150000 samples is well over the 118 needed for HasData, so every layout is drawn.
        EXPECT_TRUE(logger.HasData) << c.what << ": drawn";
    }
}

// A file larger than a log of 100 hours is not read at all: a disk image picked by mistake must not
// fill the memory. The record loaded before stays.
TEST_F(LogFiles, AFileLargerThanAnyLogIsRefusedBeforeItIsRead)
{
    // These samples must survive the refused open below.
    Record({{.Converter = 9}, {.Converter = 8}});
    QFile big(Path("disk.img"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(Hex("0000"
                  "4b76456c4f"
                  "00"
                  "0000"
                  "01"
                  "00000000"));
    ASSERT_TRUE(big.resize(datalog::MaxFileBytes + 1));  // sparse: nothing is written to the disk
    big.close();
    // 15 + 15 × 100 × 3600 × 50 = 270,000,015 bytes: one header and 100 hours of 15-byte records
    // at 50 a second.
    EXPECT_EQ(datalog::MaxFileBytes, 15 + 15LL * 100 * 3600 * 50);

    // A pattern set here keeps the expectation independent of the shipped wording. The logger
    // fills %1 with the path and %2 with the size, which is 270 for a file one byte over the
    // limit.
    logger.TooLargeText = QStringLiteral("too large: %1, %2 MB");
    logger.OpenLog(Path("disk.img"));
    EXPECT_EQ(dialogs.Messages(), QStringList{QStringLiteral("too large: %1, 270 MB").arg(Path("disk.img"))});
    EXPECT_EQ(Channel(LogChannel::Converter), (std::vector<int32_t>{9, 8}));
}

// For each e from start up to end, O2SM becomes the integer mean of O2 over e-20 .. e+19, and
// every other sample stays 0. With the rising case and n = 51, only e = 30 is smoothed: 10 + … +
// 49 = 1180, and 1180 / 40 = 29. Alternating 0 and 1 sums to 20 over 40 samples, giving 0. With n
// = 50 the end, 30, equals the start, so nothing is smoothed.
TEST_F(LogFiles, SmoothedO2IsTheCentredMeanOfFortySamples)
{
    struct Case {
        const char* what;
        std::function<int32_t(int)> o2;
        int n;
    };
    const Case cases[] = {
        {"constant", [](int) { return 25; }, 200},
        {"alternating", [](int i) { return i % 2; }, 200},
        {"rising", [](int i) { return i; }, 51},
        {"too short", [](int i) { return i; }, 50},
    };
    for (const Case& c : cases) {
        // Each case starts from no samples, so earlier cases cannot change the windows.
        logger.ClearChannels();
        for (int i = 0; i < c.n; ++i) Record({{.Converter = 1, .O2 = c.o2(i)}});
        logger.SmoothO2(30, c.n - 20);
        const std::vector<int32_t> smooth = Channel(LogChannel::O2SM);
        for (int e = 0; e < c.n; ++e) {
            int32_t expected = 0;
            if (e >= 30 && e < c.n - 20) {
                // The window is sample e-20 up to e+19, which is why end is n-20: it keeps e+19
                // inside the record.
                for (int k = e - 20; k < e + 20; ++k) expected += c.o2(k);
                expected /= 40;
            }
            EXPECT_EQ(smooth[static_cast<std::size_t>(e)], expected) << c.what << " at " << e;
        }
    }
    logger.ClearChannels();
    Record({{.O2 = 9}});
    logger.SmoothO2(10, 1);  // a start below 20 does nothing
    EXPECT_EQ(Channel(LogChannel::O2SM), std::vector<int32_t>{0});
}

}  // namespace
