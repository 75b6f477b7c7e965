// The link object's construction, paired-device query, socket primitives and receive store, and
// the byte transport over them.
#include "link/RXTX.h"
#include "platform/Time.h"
#include "support/LinkFixture.h"

#include <thread>

namespace {

using platform::bt::BluetoothError;

// n bytes counting up from `from`, one apart, each cast to char. For example, Counting(57, 3) is
// the bytes 57, 58, 59.
QByteArray Counting(int from, int n)
{
    QByteArray bytes;
    for (int i = 0; i < n; ++i) bytes.append(static_cast<char>(from + i));
    return bytes;
}

// A link whose socket is open to a peer that the test drives byte by byte.
class PrimitivesTest : public LinkTest {
protected:
    // The paired-device query must succeed before PairedDevices->at(0) is used. The socket is made
    // for the serial-port UUID with the third argument false and connected at once; the peer's
    // Connected check confirms that the link reached it.
    void SetUp() override
    {
        auto device = world.AddDevice(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Peer"),
                                      {testsupport::SerialPortService()});
        device->Peer = peer.Acceptor();
        link = MakeLink();
        ASSERT_NE(link->GetPairedDevices(), nullptr);
        link->CreateSocket(link->PairedDevices->at(0), platform::bt::SerialPortUuid, false)->Connect();
        ASSERT_TRUE(peer.Connected());
    }

    // The buffer starts at `count` zero bytes and is cut to the count ReadBuffer returns. A short
    // read therefore yields only the bytes that arrived, and none gives an empty array.
    QByteArray Read(int count, int timeout)
    {
        QByteArray buffer(count, '\0');
        buffer.truncate(link->ReadBuffer(buffer.data(), count, timeout));
        return buffer;
    }

    testsupport::RawPeer peer;
    std::unique_ptr<TBTMethod> link;
};

// The plain LinkTest fixture has no device and no socket. Each of the three primitives throws
// BluetoothError rather than returning a count.
TEST_F(LinkTest, AFreshLinkIsIdleAndItsPrimitivesRefuseWithoutASocket)
{
    auto link = MakeLink();
    EXPECT_EQ(link->DeviceAddress, "UNKNOWN_ADDRESS");
    EXPECT_EQ(link->ConnectAttempt, 1);
    EXPECT_FALSE(link->Connected.load());
    EXPECT_FALSE(link->HasSocket());
    EXPECT_TRUE(link->LogText.isEmpty());
    EXPECT_TRUE(dialogs.Messages().isEmpty());

    char byte = 0;
    EXPECT_THROW(link->SendBuffer("fius", 4), BluetoothError);
    EXPECT_THROW(link->ReadBuffer(&byte, 1, 100), BluetoothError);
    EXPECT_THROW(link->ReceiveOnce(&byte, 1, 100), BluetoothError);
}

// The adapter is off and switching it on fails. The constructor shows exactly one message and
// still leaves the bus, default address and attempt counter set; only the device query returns
// nullptr.
TEST_F(LinkTest, AnAdapterThatCannotBeSwitchedOnLeavesAUsableObject)
{
    world.SetPowered(false);
    world.SetEnableFails(true);
    auto link = MakeLink();
    EXPECT_EQ(dialogs.Messages(), QStringList{"The Bluetooth adapter cannot be switched on"});
    EXPECT_EQ(link->Broadcaster, &bus);
    EXPECT_EQ(link->DeviceAddress, "UNKNOWN_ADDRESS");
    EXPECT_EQ(link->ConnectAttempt, 1);
    EXPECT_EQ(link->GetPairedDevices(), nullptr);

    // With enabling allowed again, constructing a link switches an adapter that is merely off back
    // on.
    world.SetEnableFails(false);
    world.SetPowered(false);
    auto second = MakeLink();  // an adapter that is merely off is switched on
    EXPECT_TRUE(world.Powered());
}

// After one good list, three failures each return nullptr: adapter off, list missing and list
// error. Only the error shows a dialog, with its own text, and PairedDevices keeps the earlier
// list throughout.
TEST_F(LinkTest, PairedDeviceQueryKeepsTheLastListWhenItYieldsNothing)
{
    world.AddDevice(QStringLiteral("00:00:00:00:00:01"), QStringLiteral("One"), {});
    auto link = MakeLink();
    const auto* list = link->GetPairedDevices();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return world.DiscoverCalls() >= 1; }, 5000));  // started, not waited for

    world.SetPowered(false);
    EXPECT_EQ(link->GetPairedDevices(), nullptr);
    world.SetPowered(true);
    world.SetListMissing(true);
    EXPECT_EQ(link->GetPairedDevices(), nullptr);
    world.SetListMissing(false);
    world.SetListError(QStringLiteral("org.bluez.Error.Failed"));
    EXPECT_EQ(link->GetPairedDevices(), nullptr);
    EXPECT_EQ(dialogs.Messages(), QStringList{"org.bluez.Error.Failed"});
    ASSERT_TRUE(link->PairedDevices.has_value());
    EXPECT_EQ(link->PairedDevices->at(0)->Name(), "One");
}

// 60 bytes arrive and the first Read(19) receives them all into the store. With the peer closed,
// the next two reads are still served from it (bytes 19..37 and 38..56), leaving 57..59. A fourth
// Read(19) needs 16 more, so it must receive, and the closed peer makes it throw.
TEST_F(PrimitivesTest, ReadsAreServedFromTheStoreAfterOneReceive)
{
    peer.Write(Counting(0, 60));
    EXPECT_EQ(Read(19, 2000), Counting(0, 19));
    // From here on the peer is gone: only reads that need a receive can notice.
    peer.Close();
    EXPECT_EQ(Read(19, 2000), Counting(19, 19));
    EXPECT_EQ(Read(19, 2000), Counting(38, 19));
    EXPECT_EQ(TBTMethod::UnconsumedBytes(), Counting(57, 3));
    EXPECT_THROW(Read(19, 2000), BluetoothError);
    // The store keeps what it had, and consumed bytes are gone from it.
    EXPECT_EQ(TBTMethod::UnconsumedBytes(), Counting(57, 3));
    // After the failed read the store holds only the three unconsumed bytes, with its read
    // position reset to 0.
    EXPECT_EQ(TBTMethod::RxReadPos, 0);
    EXPECT_EQ(TBTMethod::RxStream, Counting(57, 3));
}

// 12 of 30 bytes arrive. Read waits the full 2000 ms, returns those 12 and leaves them in the
// store, so after 18 more arrive the next Read(30) returns bytes 0..29 from the start.
TEST_F(PrimitivesTest, AShortReadConsumesNothing)
{
    peer.Write(Counting(0, 12));
    const auto watch = platform::Stopwatch::StartNew();
    EXPECT_EQ(Read(30, 2000), Counting(0, 12));
    EXPECT_GE(watch.ElapsedMs(), 2000);
    peer.Write(Counting(12, 18));
    EXPECT_EQ(Read(30, 2000), Counting(0, 30));
    EXPECT_TRUE(TBTMethod::UnconsumedBytes().isEmpty());

    const auto quiet = platform::Stopwatch::StartNew();
    EXPECT_EQ(Read(1, 500), QByteArray());
    EXPECT_GE(quiet.ElapsedMs(), 500);
}

// One byte arrives every 600 ms, five in 3000 ms, more than the 2000 ms timeout. The read still
// completes because the timeout restarts with each receive, and no single gap reaches 2000 ms.
TEST_F(PrimitivesTest, TheTimeoutAppliesToEachReceive)
{
    testsupport::ScopedTimeScale roomy{0.2};  // the sender's pauses must stay well inside the timeout
    const auto watch = platform::Stopwatch::StartNew();  // before the sender's first pause begins
    std::thread sender([this] {
        for (int i = 0; i < 5; ++i) {
            platform::Sleep(600);
            peer.Write(QByteArray(1, static_cast<char>('a' + i)));
        }
    });
    EXPECT_EQ(Read(5, 2000), QByteArray("abcde"));  // 3 s in all, past one timeout
    EXPECT_GE(watch.ElapsedMs(), 5 * 600);
    sender.join();
}

// ReceiveOnce reports all 40 bytes received but copies only the one asked for. The other 39 are
// not kept in the store, so the following Read finds nothing.
TEST_F(PrimitivesTest, ReceiveOnceBypassesTheStore)
{
    peer.Write(Counting(0, 40));
    char first = 0;
    EXPECT_EQ(link->ReceiveOnce(&first, 1, 1000), 40);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(Read(1, 200), QByteArray());  // the other 39 are gone

    peer.Write(Counting(100, 5));
    // Read(2) receives all five bytes into the store and returns 100 and 101. ReceiveOnce then
    // waits on the socket only and returns 0, while 102..104 stay stored.
    EXPECT_EQ(Read(2, 1000), Counting(100, 2));
    EXPECT_EQ(link->ReceiveOnce(&first, 1, 200), 0);  // three bytes wait in the store, unseen
    EXPECT_EQ(TBTMethod::UnconsumedBytes(), Counting(102, 3));
}

// After CloseSocket every primitive throws. A second close raises nothing, and after ReleaseSocket
// the link has no socket and still refuses.
TEST_F(PrimitivesTest, AClosedOrReleasedSocketRefusesEveryPrimitive)
{
    link->CloseSocket();
    char byte = 0;
    EXPECT_THROW(link->SendBuffer("fius", 4), BluetoothError);
    EXPECT_THROW(link->ReadBuffer(&byte, 1, 100), BluetoothError);
    EXPECT_THROW(link->ReceiveOnce(&byte, 1, 100), BluetoothError);
    link->CloseSocket();  // twice is harmless
    link->ReleaseSocket();
    EXPECT_FALSE(link->HasSocket());
    EXPECT_THROW(link->SendBuffer("fius", 4), BluetoothError);
}

// The paired-device query is repeated so that at(1), the second device, is in the list. Connecting
// to it closes the old socket, its peer sees the end, and sends go only to the new peer.
TEST_F(PrimitivesTest, ANewSocketClosesTheOneItReplaces)
{
    const auto old = link->CurrentSocket();
    testsupport::RawPeer second;
    world.AddDevice(QStringLiteral("00:11:22:33:44:66"), QStringLiteral("Second"), {testsupport::SerialPortService()})->Peer =
        second.Acceptor();
    link->GetPairedDevices();
    link->CreateSocket(link->PairedDevices->at(1), platform::bt::SerialPortUuid, false)->Connect();
    EXPECT_FALSE(old->IsConnected());
    EXPECT_TRUE(peer.SeesEnd());  // the first peer sees the end of its link
    link->SendBuffer("fius", 4);
    EXPECT_EQ(second.ReadAvailable(), QByteArray("fius"));
}

// ---- the byte transport ----

class TransportTest : public PrimitivesTest {
protected:
    // The transport is built with a null first argument over the fixture's bus and the already
    // connected link, so its reads and writes use that link's socket and store.
    void SetUp() override
    {
        PrimitivesTest::SetUp();
        rxtx = std::make_unique<TRXTX>(nullptr, &bus, link.get());
    }
    std::unique_ptr<TRXTX> rxtx;
};

// The transport registers as the bus's second listener. Dispatching the four named messages and an
// unknown id (99) changes neither its idle flag nor its connected flag.
TEST_F(TransportTest, RegistersWithTheBusAndIgnoresEveryMessage)
{
    ASSERT_EQ(bus.Listeners().size(), 2u);
    EXPECT_EQ(bus.Listeners()[1], rxtx.get());
    EXPECT_TRUE(rxtx->PortIdle.load());
    EXPECT_FALSE(rxtx->ConverterConnected.load());
    for (int32_t id : {int32_t{BusLiveStart}, int32_t{BusLiveStop}, int32_t{BusConnected}, int32_t{BusConnectionLost}, int32_t{99}}) {
        BusMessage message;
        message.Msg = id;
        rxtx->Dispatch(&message);
    }
    EXPECT_TRUE(rxtx->PortIdle.load());
    EXPECT_FALSE(rxtx->ConverterConnected.load());
}

// Write returns the byte count sent. Read with 12 of 30 bytes available returns 12 after at least
// 2000 ms and consumes nothing, so the next full Read starts again at byte 0.
TEST_F(TransportTest, MovesBytesWithItsTimeouts)
{
    EXPECT_EQ(rxtx->Write("fiusfiur", 8), 8);
    EXPECT_EQ(peer.ReadAvailable(), QByteArray("fiusfiur"));

    peer.Write(Counting(0, 12));
    char reply[30];
    const auto watch = platform::Stopwatch::StartNew();
    EXPECT_EQ(rxtx->Read(reply, 30), 12);
    EXPECT_GE(watch.ElapsedMs(), 2000);
    peer.Write(Counting(12, 18));
    ASSERT_EQ(rxtx->Read(reply, 30), 30);
    EXPECT_EQ(QByteArray(reply, 30), Counting(0, 30));

    peer.Write("xyz");
    char echo = 0;
    // Like ReceiveOnce, ReadEcho returns the count received (3) but copies one byte. The rest are
    // not stored, so a second call finds 0.
    EXPECT_EQ(rxtx->ReadEcho(&echo, 1), 3);
    EXPECT_EQ(echo, 'x');
    EXPECT_EQ(rxtx->ReadEcho(&echo, 1), 0);
}

// After Read(1) leaves 49 stale bytes in the store, Drain empties it.
TEST_F(TransportTest, DrainDiscardsStaleBytesAndWaitsForQuiet)
{
    peer.Write(Counting(0, 50));
    char one = 0;
    ASSERT_EQ(rxtx->Read(&one, 1), 1);  // 49 stale bytes now wait in the store
    rxtx->Drain();
    EXPECT_TRUE(TBTMethod::UnconsumedBytes().isEmpty());

    // A peer that keeps sending holds the drain until it stops.
    testsupport::ScopedTimeScale roomy{0.5};  // its pauses must stay far inside the drain's 500 ms
    std::thread sender([this] {
        for (int i = 0; i < 20; ++i) {
            peer.Write("z");
            platform::Sleep(50);
        }
    });
    const auto watch = platform::Stopwatch::StartNew();
    rxtx->Drain();
    // The sender writes 20 bytes 50 ms apart, the last 19 × 50 = 950 ms after the first. Drain
    // ends only after 500 ms of quiet following it, so it lasts at least 1450 ms.
    EXPECT_GE(watch.ElapsedMs(), 19 * 50 + 500);
    sender.join();
    EXPECT_TRUE(TBTMethod::UnconsumedBytes().isEmpty());
}

// With the socket closed, all four transport calls throw BluetoothError.
TEST_F(TransportTest, ASendOnAClosedLinkRaises)
{
    link->CloseSocket();
    EXPECT_THROW(rxtx->Write("fius", 4), BluetoothError);
    char byte = 0;
    EXPECT_THROW(rxtx->Read(&byte, 1), BluetoothError);
    EXPECT_THROW(rxtx->ReadEcho(&byte, 1), BluetoothError);
    EXPECT_THROW(rxtx->Drain(), BluetoothError);
}

TEST_F(TransportTest, ReportsFailedTransfersInTheProgramsWords)
{
    const QString noResponse = QStringLiteral(
        "Converter doesn't respond. Please check supply voltage,COM port cable, Bluetooth adapter.\n\n"
        "Конвертер не отвечает. Проверьте наличие питания, кабель COM порта, адаптер Bluetooth\n\n\n");
    // Kind is the error name passed in, Shown the dialogs it must raise, and ClearsConnected
    // whether the link's connected flag must drop.
    struct Row {
        QString Kind;
        QStringList Shown;
        bool ClearsConnected;
    } rows[] = {
        {"ErrorConnect", {noResponse + "0 of/из 15 Recieved/Получено"}, true},
        {"ErrorConnect=", {noResponse + "0 of/из 15 Recieved/Получено"}, true},
        {"VerificationError", {"Verification error.\n\nОшибка верификации.\n\n\n"}, false},
        {"Something else", {}, false},
        {"", {}, false},
    };
    for (const Row& row : rows) {
        // Only messages added during this row are compared, through mid(before).
        const qsizetype before = dialogs.Messages().size();
        // Both flags are set again for each row, so each row's effect is seen on its own. Only the
        // two ErrorConnect forms clear the link's flag, and none clears the transport's.
        link->Connected = true;
        rxtx->ConverterConnected = true;
        // The two numbers become the "0 of/из 15" part of the no-response message.
        rxtx->ReportTransferError(row.Kind, 0, 15);
        EXPECT_EQ(dialogs.Messages().mid(before), row.Shown) << row.Kind.toStdString();
        EXPECT_EQ(link->Connected.load(), !row.ClearsConnected) << row.Kind.toStdString();
        EXPECT_TRUE(rxtx->ConverterConnected.load());
    }

    const qsizetype before = dialogs.Messages().size();
    try {
        throw BluetoothError(QStringLiteral("Send failed: Broken pipe"));
    } catch (...) {
        // ReportPortError takes the caught exception as an exception_ptr and shows its message
        // text exactly as thrown.
        rxtx->ReportPortError(std::current_exception());
    }
    EXPECT_EQ(dialogs.Messages().mid(before), QStringList{"Send failed: Broken pipe"});
}

}  // namespace
