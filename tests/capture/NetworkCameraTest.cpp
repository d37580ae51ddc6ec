// Network cameras declared in devices.ini, served on 127.0.0.1 by the tests' own servers, through the
// real control and the system's device source.
#include "KorvexTestSupport.h"
#include "NetCameraServers.h"

#include <korvex/CaptureWindow.h>
#include <korvex/KorvexCtrl.h>

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace korvex::test {

using quorvin::test::HttpCameraServer;
using quorvin::test::RtspCameraServer;
using quorvin::test::ShowsNetBars;
using quorvin::test::SilentServer;

namespace {

struct Entry {
  QString name, url, extra;
};

QImage Blank() {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(Qt::black);
  return image;
}

// All status texts a control reported, one line each.
QString Said(const QSignalSpy& status) {
  QStringList lines;
  for (const auto& message : status) lines << message[1].toString();
  return lines.join(QLatin1Char('\n'));
}

int Count(const QSignalSpy& status, int id) {
  return int(std::count_if(status.begin(), status.end(), [&](const auto& m) { return m[0].toInt() == id; }));
}

}  // namespace

class NetworkCameraTest : public KorvexTest {
 protected:
  void Declare(const std::vector<Entry>& entries) {
    QDir().mkpath(QFileInfo(DevicesIni()).absolutePath());
    QFile file(DevicesIni());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    int n = 1;
    for (const Entry& e : entries)
      file.write(QStringLiteral("[network %1]\nname=%2\nurl=%3\n%4\n")
                     .arg(n++)
                     .arg(e.name, e.url, e.extra)
                     .toUtf8());
  }

  // A grab into a fresh picture; how long it took in `ms`.
  // A grab into a picture of the video size, as the recorder makes it; how long it took in `ms`.
  static bool Grab(CKorvexCtrl& control, QImage* picture, qint64* ms = nullptr) {
    *picture = Blank();
    QElapsedTimer took;
    took.start();
    const bool ok = control.CopyDIB(reinterpret_cast<qintptr>(picture));
    if (ms) *ms = took.elapsed();
    if (ok) *picture = picture->copy(0, 0, control.GetVideoWidth(), control.GetVideoHeight());
    return ok;
  }

  // Frames already on their way when the server stopped sending may still come: grabs until one fails
  // (false), and how long that one waited.
  static bool GrabsUntilStalled(CKorvexCtrl& control, qint64* ms) {
    QImage picture;
    for (int i = 0; i < 3; ++i)
      if (!Grab(control, &picture, ms)) return false;
    return true;
  }

  // Grabs as the recorder's cycles do until one succeeds (the camera reconnects in the background).
  static bool GrabsAgainWithin(CKorvexCtrl& control, int ms) {
    QImage picture;
    return QTest::qWaitFor([&] { return Grab(control, &picture) && ShowsNetBars(picture); }, ms);
  }
};

TEST_F(NetworkCameraTest, ListedAfterLocalCamerasWithTheirKindAndNoCredentials) {
  Declare({{QStringLiteral("Gate"), QStringLiteral("rtsp://admin:s3cret@127.0.0.1:1/cam"), {}},
           {QStringLiteral("Yard"), QStringLiteral("http://127.0.0.1:1/snapshot.jpg"),
            QStringLiteral("user=viewer\npassword=hunter22")},
           {QStringLiteral("Old"), QStringLiteral("ftp://127.0.0.1/x.jpg"), {}}});
  CKorvexCtrl control;
  QSignalSpy status(control.captureWindow(), &CaptureWindow::StatusMessage);
  ASSERT_EQ(control.GetNumDrivers(), 4);
  EXPECT_EQ(control.DeviceNameList(0), QStringLiteral("Gate [rtsp]"));
  EXPECT_EQ(control.DeviceNameList(1), QStringLiteral("Yard [http]"));
  EXPECT_EQ(control.DeviceNameList(2), QStringLiteral("Old [ftp]"));
  EXPECT_TRUE(control.DeviceNameList(3).startsWith(QStringLiteral("Test Pattern [")));
  // Nothing answers on port 1: every failure is told without the secrets, and fast.
  for (int index : {0, 1, 2}) {
    control.SetDeviceIndex(index);
    QImage picture;
    qint64 ms = 0;
    EXPECT_FALSE(Grab(control, &picture, &ms)) << index;
    EXPECT_LT(ms, CaptureWindow::kGrabTimeoutMs + 1000) << index;
  }
  const QString said = Said(status);
  EXPECT_FALSE(said.isEmpty());
  for (const char* secret : {"s3cret", "hunter22", "viewer", "admin"})
    EXPECT_FALSE(said.contains(QLatin1String(secret))) << said.toStdString();

  // At most ten drivers: twelve cameras push the rest out, the Test Pattern too.
  std::vector<Entry> many;
  for (int i = 0; i < 12; ++i)
    many.push_back({QStringLiteral("Cam %1").arg(i), QStringLiteral("http://127.0.0.1:1/%1").arg(i), {}});
  Declare(many);
  control.captureWindow()->LookForDevices();  // the running control sees the edited file too
  EXPECT_EQ(control.GetNumDrivers(), 10);
  EXPECT_EQ(control.DeviceNameList(9), QStringLiteral("Cam 9 [http]"));
  CKorvexCtrl crowded;
  EXPECT_EQ(crowded.GetNumDrivers(), 10);
  EXPECT_EQ(crowded.DeviceNameList(9), QStringLiteral("Cam 9 [http]"));
}

TEST_F(NetworkCameraTest, SnapshotUrlIsAskedOncePerGrabAndSizesTheVideo) {
  HttpCameraServer server(0, QStringLiteral("viewer"), QStringLiteral("hunter22"));
  Declare({{QStringLiteral("Yard"),
            server.Url(QStringLiteral("/snapshot.jpg"), QStringLiteral("viewer:hunter22")),
            {}}});
  CKorvexCtrl control;
  QImage picture;
  ASSERT_TRUE(Grab(control, &picture));
  QString why;
  EXPECT_TRUE(ShowsNetBars(picture, &why)) << why.toStdString();
  EXPECT_EQ(control.GetVideoWidth(), 320);
  EXPECT_EQ(control.GetVideoHeight(), 240);
  EXPECT_EQ(server.Requests(QStringLiteral("/snapshot.jpg")), 1);
  for (int i = 0; i < 3; ++i) {
    const int before = server.LastSent();
    ASSERT_TRUE(Grab(control, &picture));
    EXPECT_EQ(HttpCameraServer::FrameMark(picture), server.LastSent() % 6);
    EXPECT_GT(server.LastSent(), before);
  }
  EXPECT_EQ(server.Requests(QStringLiteral("/snapshot.jpg")), 4);
  EXPECT_FALSE(control.captureWindow()->HasVideoSourceDialog());  // a camera's controls are not ours
}

TEST_F(NetworkCameraTest, StreamGrabTakesAFrameSentAfterTheCall) {
  HttpCameraServer server;
  Declare({{QStringLiteral("Field"), server.Url(QStringLiteral("/stream.mjpg")), {}}});
  CKorvexCtrl control;
  QImage picture;
  ASSERT_TRUE(Grab(control, &picture));
  EXPECT_TRUE(ShowsNetBars(picture));
  EXPECT_EQ(control.GetVideoWidth(), 320);
  // Held, the server sends only when told; grabs go on until the one a grab got was the last one sent, so
  // nothing older is still on its way.
  server.Hold(true);
  for (int i = 0; i < 5 && HttpCameraServer::FrameMark(picture) != server.LastSent() % 6; ++i) {
    server.SendOneIn(50);
    ASSERT_TRUE(Grab(control, &picture));
  }
  const int before = server.LastSent();
  server.SendOneIn(400);
  ASSERT_TRUE(Grab(control, &picture));
  EXPECT_EQ(server.LastSent(), before + 1);
  EXPECT_EQ(HttpCameraServer::FrameMark(picture), (before + 1) % 6);
  EXPECT_EQ(server.Requests(QStringLiteral("/stream.mjpg")), 1);  // one connection for all grabs
}

TEST_F(NetworkCameraTest, RtspCamerasInJpegAndH264WithCredentials) {
  RtspCameraServer server(0, QStringLiteral("admin"), QStringLiteral("s3cret"));
  Declare(
      {{QStringLiteral("Jpeg"), server.Url(QStringLiteral("/jpeg"), QStringLiteral("admin:s3cret")),
        QStringLiteral("transport=udp")},
       {QStringLiteral("H264"), server.Url(QStringLiteral("/h264")),
        QStringLiteral("transport=tcp\nuser=admin\npassword=s3cret")},
       {QStringLiteral("Refused"), server.Url(QStringLiteral("/jpeg"), QStringLiteral("admin:wrong")), {}}});
  CKorvexCtrl control;
  QSignalSpy status(control.captureWindow(), &CaptureWindow::StatusMessage);
  for (int index : {0, 1}) {
    control.SetDeviceIndex(index);
    QImage picture;
    ASSERT_TRUE(Grab(control, &picture)) << index << Said(status).toStdString();
    QString why;
    EXPECT_TRUE(ShowsNetBars(picture, &why)) << index << why.toStdString();
    EXPECT_EQ(control.GetVideoWidth(), 320) << index;
    control.SetPreview(true);
    EXPECT_TRUE(control.captureWindow()->Streaming());
    control.SetPreview(false);
  }
  // The format dialog offers the one size the camera sends; there are no controls to offer.
  QStringList sizes, rates;
  control.SetDialogRunner([&](QDialog& dialog) {
    for (auto* box : dialog.findChildren<QComboBox*>())
      for (int i = 0; i < box->count(); ++i)
        (box->objectName() == QLatin1String("sizeBox") ? sizes : rates) << box->itemText(i);
    return int(QDialog::Accepted);
  });
  control.DlgVideoFormat();
  EXPECT_EQ(sizes, QStringList{QStringLiteral("320 x 240")});
  EXPECT_TRUE(rates.contains(QStringLiteral("as the camera sends"))) << rates.join(u',').toStdString();
  EXPECT_FALSE(control.captureWindow()->HasVideoSourceDialog());
  EXPECT_EQ(control.GetVideoWidth(), 320);

  // A recording from the camera: frames counted, an AVI written.
  const QString avi = TempPath(QStringLiteral("gate.avi"));
  control.SetCaptureFilePath(avi);
  control.SetConfirmWindow(false);
  CaptureParams params;
  control.captureWindow()->GetSequenceSetup(params);
  params.frameLimit = 5;
  control.captureWindow()->SetSequenceSetup(params);
  QSignalSpy ended(&control, &CKorvexCtrl::EndCapture);
  control.StartCapture();
  ASSERT_EQ(ended.size(), 1);
  EXPECT_EQ(ended[0][0].toInt(), 5);
  QFile file(avi);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray head = file.read(12);
  EXPECT_TRUE(head.startsWith("RIFF") && head.endsWith("AVI ")) << head.toHex().toStdString();

  control.SetDeviceIndex(2);
  QImage picture;
  EXPECT_FALSE(Grab(control, &picture));
  EXPECT_FALSE(Said(status).contains(QLatin1String("s3cret")));
  EXPECT_FALSE(Said(status).contains(QLatin1String("wrong")));
}

TEST_F(NetworkCameraTest, CamerasThatDropOrNeverAnswerFailInTimeAndComeBackByThemselves) {
  HttpCameraServer http;
  RtspCameraServer rtsp;
  SilentServer silent;
  Declare({{QStringLiteral("Field"), http.Url(QStringLiteral("/stream.mjpg")), QStringLiteral("timeout=2")},
           {QStringLiteral("Gate"), rtsp.Url(QStringLiteral("/jpeg")), QStringLiteral("timeout=2")},
           {QStringLiteral("Mute"), QStringLiteral("http://127.0.0.1:%1/snapshot.jpg").arg(silent.Port()),
            QStringLiteral("timeout=2")}});
  CKorvexCtrl control;
  QSignalSpy status(control.captureWindow(), &CaptureWindow::StatusMessage);
  const std::vector<std::pair<std::function<void()>, std::function<void()>>> servers = {
      {[&] { http.Stop(); }, [&] { http.Start(); }}, {[&] { rtsp.Stop(); }, [&] { rtsp.Start(); }}};
  // A stream that stalls: the grab gives up at its limit, and takes the next frame once frames come.
  QImage stalled;
  ASSERT_TRUE(Grab(control, &stalled));
  http.Hold(true);
  qint64 waited = 0;
  EXPECT_FALSE(GrabsUntilStalled(control, &waited));
  EXPECT_LT(waited, CaptureWindow::kGrabTimeoutMs + 1000);
  // Silent for its timeout while connected, it is told lost (and connected again in the background).
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return Said(status).contains(QLatin1String("Device lost: Field: ")); }, 5000));
  http.Hold(false);
  EXPECT_TRUE(GrabsAgainWithin(control, 5000));

  for (int index : {0, 1}) {
    control.SetDeviceIndex(index);
    QImage picture;
    ASSERT_TRUE(Grab(control, &picture)) << index;
    servers[size_t(index)].first();
    status.clear();
    // Several cycles while it is gone: each fails within the limit, the loss is told once.
    for (int cycle = 0; cycle < 3; ++cycle) {
      qint64 ms = 0;
      EXPECT_FALSE(Grab(control, &picture, &ms)) << index << " cycle " << cycle;
      EXPECT_LT(ms, CaptureWindow::kGrabTimeoutMs + 1000) << index << " cycle " << cycle;
    }
    EXPECT_EQ(Count(status, kStatusDeviceLost), 1) << index << "\n" << Said(status).toStdString();
    EXPECT_TRUE(Said(status).contains(control.DeviceNameList(index).section(QLatin1Char(' '), 0, 0)));
    servers[size_t(index)].second();
    EXPECT_TRUE(GrabsAgainWithin(control, 20000)) << index << Said(status).toStdString();
  }
  // An RTSP camera that stays connected but sends nothing is dropped after its timeout, and comes back.
  control.SetDeviceIndex(1);
  ASSERT_TRUE(GrabsAgainWithin(control, 5000));
  status.clear();
  rtsp.Hold(true);
  EXPECT_FALSE(GrabsUntilStalled(control, &waited));
  EXPECT_LT(waited, CaptureWindow::kGrabTimeoutMs + 1000);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return Said(status).contains(QLatin1String("Gate: no picture for 2 s")); }, 5000))
      << Said(status).toStdString();
  rtsp.Hold(false);
  EXPECT_TRUE(GrabsAgainWithin(control, 20000)) << Said(status).toStdString();

  control.SetDeviceIndex(2);
  QImage picture;
  qint64 ms = 0;
  EXPECT_FALSE(Grab(control, &picture, &ms));
  EXPECT_LT(ms, 2000 + CaptureWindow::kGrabTimeoutMs + 1000);
}

}  // namespace korvex::test
