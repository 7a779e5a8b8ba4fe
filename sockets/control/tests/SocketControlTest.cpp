// The Socket control: its size, its property store, and that it forwards calls,
// errors and events of its socket unchanged.
#include "PropertyBag.h"
#include "Socket.h"
#include "SocketEventRelay.h"
#include "Wait.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaClassInfo>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void EnsureApp()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "control_test";
        static char *argv[] = {name, nullptr};
        static auto *app = new QApplication(argc, argv);
        (void)app;
    }
}

bool PumpUntil(const std::function<bool()> &done, int timeoutMs = 3000)
{
    return testsupport::WaitUntil(done, timeoutMs, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
}

SocketError Raised(const std::function<void()> &f)
{
    try {
        f();
    } catch (const SocketError &e) {
        return e;
    }
    ADD_FAILURE() << "no SocketError was raised";
    return SocketError(0, "", "");
}

struct ControlTest : ::testing::Test {
    void SetUp() override { EnsureApp(); }
};

TEST_F(ControlTest, KeepsItsSizeAndStaysHidden)
{
    QWidget form;
    auto *ws = new Socket(&form);
    const int side = qRound(Socket::kSizeTwips * ws->logicalDpiX() / 1440.0);
    ws->resize(1000, 300);
    EXPECT_EQ(ws->size(), QSize(side, side));
    form.show();
    EXPECT_FALSE(ws->isVisible());
    EXPECT_STREQ(Socket::staticMetaObject.classInfo(Socket::staticMetaObject.indexOfClassInfo("ClassName")).value(),
                 "Nivalis.Socket");
}

TEST_F(ControlTest, PropertyStoreRoundTripInOrderWithoutDefaults)
{
    PropertyBag empty;
    Socket defaults;
    defaults.ReadProperties(empty);
    defaults.WriteProperties(empty);
    EXPECT_TRUE(empty.Keys().isEmpty());
    EXPECT_EQ(defaults.Protocol(), 0);
    EXPECT_EQ(defaults.LocalPort(), 0);
    EXPECT_EQ(defaults.RemotePort(), 0);
    EXPECT_TRUE(defaults.RemoteHost().isEmpty());
    EXPECT_TRUE(defaults.Tag().isEmpty());

    Socket source;
    source.SetTag(QStringLiteral("опрос"));
    source.SetRemotePort(25002);
    source.SetRemoteHost(QStringLiteral("127.0.0.1"));
    source.SetProtocol(1);
    source.SetLocalPort(4000);
    PropertyBag store;
    source.WriteProperties(store);
    EXPECT_EQ(store.Keys(), (QStringList{"LocalPort", "Protocol", "RemoteHost", "RemotePort", "Tag"}));

    Socket copy;
    copy.ReadProperties(store);
    EXPECT_EQ(copy.LocalPort(), 4000);
    EXPECT_EQ(copy.Protocol(), 1);
    EXPECT_EQ(copy.RemoteHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(copy.RemotePort(), 25002);
    EXPECT_EQ(copy.Tag(), QStringLiteral("опрос"));

    PropertyBag bad;
    bad.WriteProperty(QStringLiteral("RemotePort"), 70000, 0);
    Socket refusing;
    const SocketError e = Raised([&] { refusing.ReadProperties(bad); });
    EXPECT_EQ(e.number, 40014);
    EXPECT_EQ(e.source, "CSocketDriver.RemotePort");
}

TEST_F(ControlTest, ErrorsOfCallsPassUnchanged)
{
    Socket ws;
    ws.SetProtocol(1);
    ws.Bind();
    EXPECT_EQ(ws.State(), 1);
    const SocketError e = Raised([&] { ws.Bind(); });
    EXPECT_EQ(e.number, 40020);
    EXPECT_EQ(e.source, "CSocketDriver.Bind");
    EXPECT_EQ(e.description, "Invalid operation at current state");
}

// The box is a real QMessageBox, shown only when the handler sets CancelDisplay false.
TEST_F(ControlTest, ErrorEventShowsTheBoxOnlyOnRequest)
{
    for (const bool cancel : {true, false}) {
        Socket ws;
        ws.SetProtocol(1);
        ws.SetRemoteHost(QStringLiteral("127.0.0.1"));
        ws.SetRemotePort(9);
        int errors = 0;
        QObject::connect(&ws, &Socket::Error,
                         [&](int16_t number, QString &, int32_t, const QString &source, const QString &, int32_t,
                             bool &cancelDisplay) {
                             ++errors;
                             EXPECT_EQ(number, 10040);
                             EXPECT_EQ(source, QStringLiteral("CSocketDriver.SendBufferedDataUDP"));
                             EXPECT_TRUE(cancelDisplay) << "arrives true";
                             cancelDisplay = cancel;
                         });
        QString boxTitle, boxText;
        // Scoped to this round, so a round without a box leaves no timer behind.
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxTitle = box->windowTitle();
                boxText = box->text();
                box->accept();
            }
        });
        closer.start(200);
        ws.SendData(DataValue::FromBytes(DataValue::Bytes(70000, 0)));
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(ws.State(), 9);
        if (cancel) {
            EXPECT_TRUE(boxTitle.isEmpty());
        } else {
            EXPECT_EQ(boxTitle, QStringLiteral("CSocketDriver.SendBufferedDataUDP"));
            EXPECT_EQ(boxText, QStringLiteral("Message too long."));
        }
    }
}

TEST_F(ControlTest, DescriptionChangedByTheHandlerReachesTheSocket)
{
    Socket ws;
    QObject::connect(&ws, &Socket::Error,
                     [](int16_t, QString &description, int32_t, const QString &, const QString &, int32_t, bool &) {
                         description = QStringLiteral("mine");
                     });
    SocketEventRelay relay(ws);
    std::string description = "Connection refused.";
    bool cancel = true;
    relay.Error(10061, description, 0, "CSocketDriver.PostSocket", "", 0, cancel);
    EXPECT_EQ(description, "mine");
}

TEST_F(ControlTest, EventsArriveWithTheirArgumentsBetweenTwoControls)
{
    Socket server, client, accepted;
    server.Listen();
    QObject::connect(&server, &Socket::ConnectionRequest, [&](int32_t id) { accepted.Accept(id); });
    bool connected = false;
    QObject::connect(&client, &Socket::ConnectEvent, [&] { connected = true; });
    std::vector<std::pair<int32_t, int32_t>> progress;
    int completes = 0;
    QObject::connect(&client, &Socket::SendProgress,
                     [&](int32_t sent, int32_t left) { progress.emplace_back(sent, left); });
    QObject::connect(&client, &Socket::SendComplete, [&] { ++completes; });
    QByteArray received;
    QObject::connect(&accepted, &Socket::DataArrival, [&](int32_t) {
        DataValue bytes;
        accepted.GetData(bytes);
        received.append(reinterpret_cast<const char *>(bytes.BytesValue().data()),
                        static_cast<qsizetype>(bytes.BytesValue().size()));
    });
    bool closed = false;
    QObject::connect(&client, &Socket::CloseSckEvent, [&] { closed = true; });

    client.Connect(DataValue::FromString("127.0.0.1"), DataValue::FromLong(server.LocalPort()));
    ASSERT_TRUE(PumpUntil([&] { return connected && accepted.State() == 7; }));
    client.SendData(DataValue::FromString(std::string(20000, 'z')));
    EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{{20000, 0}}));
    EXPECT_EQ(completes, 1);
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 20000; }));
    accepted.CloseSck();
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
    EXPECT_EQ(client.State(), 8);
}

} // namespace
