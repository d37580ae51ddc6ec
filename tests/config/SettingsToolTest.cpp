// The settings tool, run as the operator runs it: each finding of `check` and `check-devices` on a file of
// its own and all at once, each exit status, `normalise`, `--help` and `--version`.

#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using quorvin::test::ReadAll;
using quorvin::test::WriteAll;

namespace {

struct ToolRun {
  int status;
  QString out;
  QString err;
};

ToolRun Tool(const QStringList& args,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(QUORVIN_SETTINGS_TOOL), args);
  EXPECT_TRUE(p.waitForFinished(30000));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Each expected finding ("kind: key: detail", the detail as a prefix) is printed for `file`, and the line
// it names holds its key: "Key = ..." in a settings file, "key=..." in devices.ini ("[section] key").
void ExpectFindings(const QString& file, const ToolRun& run, const QStringList& expected) {
  const QStringList fileLines = QString::fromUtf8(ReadAll(file)).split(QRegularExpression("\r\n|\r|\n"));
  const QStringList printed = (run.out + run.err).split('\n');
  for (const QString& finding : expected) {
    const QRegularExpression line("^" + QRegularExpression::escape(file) +
                                  ":(\\d+): " + QRegularExpression::escape(finding));
    const auto hit = std::find_if(printed.begin(), printed.end(),
                                  [&](const QString& p) { return line.match(p).hasMatch(); });
    ASSERT_NE(hit, printed.end()) << finding.toStdString() << "\n" << (run.out + run.err).toStdString();
    const int n = line.match(*hit).captured(1).toInt();
    QString key = finding.section(QStringLiteral(": "), 1, 1);
    if (key.startsWith('[')) key = key.section(QStringLiteral("] "), 1).replace('/', '\\');
    ASSERT_TRUE(n >= 1 && n <= fileLines.size()) << hit->toStdString();
    EXPECT_TRUE(fileLines[n - 1].startsWith(key, Qt::CaseInsensitive)) << hit->toStdString();
  }
}

struct Case {
  const char* lines;  // "%D" stands for the test's folder
  std::vector<const char*> findings;
  std::vector<const char*> absent;  // texts the output must not hold
  bool inAll;                       // part of the file holding every case at once
};

const Case kCases[] = {
    {"Rezo(0) = 300\r\nch1(4) = 1\r\nch1(9) = 1\r\nch1(9) = 0\r\nZoom(1) = small\r\n",
     {"corrected on loading: Rezo(0): 300 -> 255", "unrecognised key, ignored: ch1(4)",
      "repeated key: ch1(9)", "not a number: Zoom(1)"},
     {},
     true},
    {"inter(0) = 0\r\ninter(1) = 99999\r\nop3(0) = 3\r\n",
     {"corrected on start: inter(0): 0 -> 1", "corrected on start: inter(1): 99999 -> 9999"},
     {},
     true},
    {"inter(1) = 300\r\n",
     {"corrected on start: inter(1): 300 -> 600 (the history preset op3(0) = 0 sets 600 s)"},
     {},
     false},
    {"DevIndex = 12\r\nDevIndexTwain = -2\r\n",
     {"corrected on start: DevIndex: 12 -> 0", "corrected on start: DevIndexTwain: -2 -> 0"},
     {},
     true},
    {"DevIndex = 3\r\n",
     {"note: DevIndex: 3 is not checked against the video devices"},
     {"corrected"},
     false},
    {"Zoom(2) = 40\r\nZoom(0) = -1\r\nZoom(1) = 0.03\r\nch1(6) = 0\r\n",
     {"corrected on start: Zoom(2): 40 -> 2", "corrected on start: Zoom(0): -1 -> 0.01",
      "warning: Zoom(0): 0.01 gives 6x5-pixel images from a 640x480 frame"},
     {"warning: Zoom(1)"},  // a small output that is not written
     true},
    {"Efct(1) = 50\r\nEfct(0) = -4\r\nColorGanma(2) = -3\r\nColorGanma2(2) = -3\r\nMarkPosTop = 20000\r\n"
     "ch1(10) = 2\r\n",
     {"corrected on start: Efct(1): 50 -> 30", "corrected on start: Efct(0): -4 -> 0",
      "corrected on start: ColorGanma(2): -3 -> 1", "corrected on start: MarkPosTop: 20000 -> 9999",
      "corrected on start: ch1(10): 2 -> 0"},
     {"ColorGanma2(2)"},  // the other colour model's slider is not shown
     true},
    {"EfctAWidth = 0\r\nEfctAHeight = 30\r\n",
     {"note: EfctAWidth: 0: start-up makes the effect area"},
     {},
     false},
    {"LogomarkFilename = %D/gone/logo.png\r\nLogomarkMaskFilename = %D/gone/mask.png\r\nch1(14) = 1\r\n",
     {"corrected on start: LogomarkFilename: %D/gone/logo.png -> (empty)",
      "corrected on start: LogomarkMaskFilename: %D/gone/mask.png -> (empty)",
      "corrected on start: ch1(14): 1 -> 0"},
     {},
     false},
    // The name preview's default head: the four file codes sum to 0 although one is not 0.
    {"op2(2) = -1\r\nop2(3) = 1\r\nHiFileHead(0) =\r\nHiFileFoot(0) =\r\n",
     {"corrected on start: HiFileHead(0): (empty) -> qv"},
     {"corrected on loading"},
     false},
    {"ch1(9) = 1\r\nop2(3) = 12\r\nop2(0) = 1\r\n",
     {"warning: op2(3): every history capture within a day gets the same name",
      "warning: op2(3): 12 is not an entry of its list (0 to 6)"},
     {},
     true},
    {"ch1(9) = 1\r\nHiFileHead(0) = cam.x\r\nop2(0) = 1\r\n",
     {"warning: HiFileHead(0): every history capture within a day gets the same name, so each replaces the "
      "one "
      "before (the \".\" in \"cam.x\""},
     {},
     true},
    {"ch1(10) = 1\r\nop2(1) = 7\r\ninter(1) = 3600\r\nop3(0) = 3\r\nop2(3) = 0\r\n",
     {},
     {"warning"},
     false},  // hourly folders, hourly captures
    {"NetworkPath = \" %D/live \"\r\nstampHead = \" kept \"\r\n",
     {"warning: NetworkPath: \" %D/live \" reads back as \"%D/live\""},
     {"stampHead"},
     true},
    {"SFontSize = 0\r\n",
     {"warning: SFontSize: \"0\" is not a size in points (above 0, at most 2000): the stamp is drawn at the "
      "default size 12 and the error log says so once"},
     {},
     true},
    {"SFontSize = big\r\nch1(1) = 0\r\nch1(2) = 0\r\nch1(3) = 0\r\n", {}, {"SFontSize"}, false},  // no stamp
    {"StartTime = 2500\r\nEndTime = 9\r\nop3(16) = 1\r\n",
     {"warning: StartTime: \"2500\" is not a time hhnn (0000 to 2359): the part-time recorder never captures",
      "warning: EndTime: \"9\" is not a time hhnn"},
     {},
     true},
    {"ch1(9) = 1\r\nhistPath = %D/file.txt/hist\r\n",
     {"warning: histPath: \"%D/file.txt/hist\" does not exist and cannot be made: %D/file.txt is not a "
      "folder"},
     {},
     true},
    {"NetworkPath = %D/new/live\r\n", {}, {"NetworkPath"}, false},  // missing, but made on the first capture
    {"op3(5) = 40\r\nop3(2) = 11\r\nop3(1) = 5\r\nop3(3) = 12\r\nch1(11) = 1\r\nLogomarkFilename = "
     "%D/file.txt\r\n",
     {"warning: op3(5): 40 is not a text style (0 to 6): the stamp is drawn in the default style 5",
      "warning: op3(2): 11 is not a text place (0 to 8)", "warning: op3(1): 5 grabs from the video device",
      "warning: op3(3): 12 is not a logo place (0 to 8): the logo is drawn at the default place 0 and the "
      "error log says so once"},
     {},
     true},
};

class SettingsCheck : public ::testing::Test {
 protected:
  SettingsCheck() { WriteAll(dir.filePath("file.txt"), "not a folder"); }
  QString Fill(const char* text) const { return QString::fromUtf8(text).replace("%D", dir.path()); }
  QStringList Fill(const std::vector<const char*>& texts) const {
    QStringList out;
    for (const char* t : texts) out << Fill(t);
    return out;
  }
  QTemporaryDir dir;
};

TEST_F(SettingsCheck, EachFindingIsReportedWithItsKeyAndLine) {
  int n = 0;
  for (const Case& c : kCases) {
    const QString file = dir.filePath(QStringLiteral("case%1.ini").arg(n++));
    WriteAll(file, Fill(c.lines).toUtf8());
    const ToolRun r = Tool({"check", file});
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    ExpectFindings(file, r, Fill(c.findings));
    for (const QString& absent : Fill(c.absent))
      EXPECT_FALSE(r.out.section('\n', 0, -3).contains(absent)) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(file + ": the recorder would start with this file (warnings: " +
                               QString::number(r.out.count(": warning: ")) + ")\n"));
  }
}

TEST_F(SettingsCheck, EveryCaseAtOnce) {
  QString all;
  QStringList findings;
  for (const Case& c : kCases)
    if (c.inAll) {
      all += Fill(c.lines);
      findings += Fill(c.findings);
    }
  const QString file = dir.filePath("all.ini");
  WriteAll(file, all.toUtf8());
  const ToolRun r = Tool({"check", file});
  EXPECT_EQ(r.status, 0);
  ExpectFindings(file, r, findings);
}

TEST_F(SettingsCheck, ExitStatusUsageHelpAndVersion) {
  const QString bad = dir.filePath("bad.ini");
  const QByteArray bytes = "ch1(9) = 1\r\nDevIndex = 1x\r\n";
  WriteAll(bad, bytes);
  ToolRun r = Tool({"check", bad});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains(
      bad + ":2: error: DevIndex: A number in the settings file holds invalid characters: \"1x\"."))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(bad + ": the recorder would stop with this file"));
  EXPECT_EQ(ReadAll(bad), bytes);

  EXPECT_EQ(Tool({"check", dir.filePath("none.ini")}).status, 2);
  EXPECT_EQ(Tool({"check", "--frobnicate", bad}).status, 2);
  EXPECT_EQ(Tool({"frobnicate"}).status, 2);
  r = Tool({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.startsWith("usage: quorvin18-settings check [--devices] FILE\n"));
  r = Tool({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "quorvin18-settings v1.8.5.990629\n");
}

TEST_F(SettingsCheck, DevicesListedThroughTheCaptureControl) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("KORVEX_NO_TEST_DEVICE");  // the test device is listed last, so there is at least one
  const QString file = dir.filePath("devices.ini");
  WriteAll(file, "DevIndex = 0\r\n");
  ToolRun r = Tool({"check", "--devices", file}, env);
  const QRegularExpression listed(file +
                                  ":1: note: DevIndex: video devices here: (\\d+) \\(.*Test Pattern\\)");
  const QRegularExpressionMatch m = listed.match(r.out);
  ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
  const int count = m.captured(1).toInt();
  WriteAll(file, QStringLiteral("DevIndex = %1\r\n").arg(count - 1).toUtf8());
  EXPECT_FALSE(Tool({"check", "--devices", file}, env).out.contains("corrected"));
  WriteAll(file, QStringLiteral("DevIndex = %1\r\n").arg(count).toUtf8());
  r = Tool({"check", "--devices", file}, env);
  ExpectFindings(file, r,
                 {QStringLiteral("corrected on start: DevIndex: %1 -> 0 (beyond the video device list here)")
                      .arg(count)});
}

TEST_F(SettingsCheck, DevicesIniAsTheCaptureControlReadsIt) {
  const QString file = dir.filePath("devices.ini");
  WriteAll(file,
           "[audio]\nrate=4000\nchannels=1\nbogus=1\n\n"
           "[device%20test-pattern]\nwidth=1280\nheight=720\nfpsNum=30\ncontrols\\pattern="
           "x\ncontrols\\motion=3\n\n"
           "[device%20v4l2%20Cam]\nheight=480\n\n"
           "[device%20ok]\nwidth=640\nheight=480\nfpsNum=15\npixelFormat=YUY2\n\n"
           "[other]\na=1\n\n"
           "[network%201]\nname=Gate\nurl=rtsp://admin:s3cret@cam.local/live\ntransport=sctp\ntimeout=0\n\n"
           "[network%20x]\nurl=http://cam.local/a.jpg\n\n"
           "[network%202]\nname=Yard\nurl=http://cam.local/a.jpg\ntransport=udp\n\n"
           "[network%203]\nname=Lane\n");
  ToolRun r = Tool({"check-devices", file});
  EXPECT_EQ(r.status, 0);
  ExpectFindings(
      file, r,
      {"warning: [device test-pattern] width: the stored format 1280x720 is not used (no pixelFormat): the "
       "device opens at its default format",
       "warning: [device test-pattern] controls/pattern: \"x\" is not a whole number",
       "warning: [device v4l2 Cam] height: no width stored, so no format is read",
       "warning: [audio] rate: 4000 is outside what korvex records",
       "warning: [audio] bogus: not a key korvex reads",
       "warning: [network 1] transport: \"sctp\" is neither tcp nor udp: tcp is used",
       "warning: [network 1] timeout: \"0\" is not a number of seconds from 1 to 600",
       "warning: [network x]: not listed: \"network\" must be followed by a whole number",
       "warning: [network 2] transport: only RTSP cameras have one",
       "warning: [network 3]: not listed: no url"});
  EXPECT_TRUE(r.out.contains(file + ":22: warning: [other]: not a section korvex reads"));
  EXPECT_FALSE(r.out.contains("device ok")) << r.out.toStdString();
  EXPECT_FALSE(r.out.contains("s3cret")) << r.out.toStdString();
  EXPECT_TRUE(r.out.endsWith(file + ": korvex reads this file (warnings: 11)\n")) << r.out.toStdString();

  EXPECT_EQ(Tool({"check-devices", dir.filePath("none.ini")}).status, 2);
  EXPECT_EQ(Tool({"check-devices", dir.path()}).status, 1);  // a folder cannot be read as a file
  // The capture control's own file, not there yet: every device opens at its default format.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  r = Tool({"check-devices"}, env);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.startsWith(dir.filePath("config/korvex/devices.ini: no such file yet")));
}

TEST(SettingsTool, CheckNamesTheEncodingItRead) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("utf8.ini"));
  WriteAll(file, "DevIndex = 0\nstampHead = \"玄関カメラ\"\n");
  ToolRun r = Tool({QStringLiteral("check"), file});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.contains(file + QStringLiteral(": read as UTF-8 without a byte-order mark")))
      << r.out.toStdString();
  WriteAll(file, "DevIndex = 0\r\n");
  r = Tool({QStringLiteral("check"), file});
  EXPECT_TRUE(r.out.contains(file + QStringLiteral(": read as code page 932"))) << r.out.toStdString();
}

TEST(SettingsTool, NormaliseWritesTheRecordersOwnFile) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out.ini"));
  ToolRun r = Tool({QStringLiteral("normalise"), QStringLiteral("/nonexistent"), out});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QByteArray golden = ReadAll(QStringLiteral(QUORVIN_TEST_DATA "/default.ini"));
  const QByteArray written = ReadAll(out);
  // Everything after the header line (which holds the time of writing) is the default file.
  EXPECT_EQ(written.mid(written.indexOf("\r\n")), golden.mid(golden.indexOf("\r\n")));

  const QString in = dir.filePath(QStringLiteral("in.ini"));
  WriteAll(in, "interval(1).Text = 600\nZOOM(0) = 0.5\n");
  r = Tool({QStringLiteral("normalise"), in, out});
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(ReadAll(out).contains("\r\ninter(1) = 600 "));
  EXPECT_TRUE(ReadAll(out).contains("\r\nZoom(0) = 0.5 "));

  WriteAll(in, "DevIndex = x\r\n");
  const QByteArray before = ReadAll(out);
  EXPECT_EQ(Tool({QStringLiteral("normalise"), in, out}).status, 1);
  EXPECT_EQ(ReadAll(out), before);
}

}  // namespace
