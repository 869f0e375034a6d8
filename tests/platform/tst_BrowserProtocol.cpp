#include "platform/BrowserProtocol.h"

#include <QTest>

using namespace BrowserProtocol;

class tst_BrowserProtocol : public QObject {
    Q_OBJECT
private slots:
    void linesArriveWholeWhateverTheChunks() {
        LineReader r;
        QCOMPARE(r.feed("sho"), QList<QByteArray>{});
        QCOMPARE(r.feed("wn\nclo"), QList<QByteArray>{"shown"});
        QCOMPARE(r.feed("sed\r\n\nx"), (QList<QByteArray>{"closed", ""}));
    }

    void overlongLinesAreDroppedWhole() {
        LineReader r;
        const QByteArray junk(kMaxLine + 1, 'a');
        QCOMPARE(r.feed(junk), QList<QByteArray>{});
        QCOMPARE(r.feed(junk + "shown\nshown\n"), QList<QByteArray>{"shown"});  // the tail of the long line is no word
        QCOMPARE(r.feed(QByteArray(kMaxLine, 'b') + "\n"), QList<QByteArray>{QByteArray(kMaxLine, 'b')});
    }

    void identityRoundTrips() {
        const WebsiteIdentity given{"Tressik", "Acme, Inc.", "https://example.test/a b?c=--skin", true};
        const std::optional<WebsiteIdentity> back = identityFromArguments(identityArguments(given));
        QVERIFY(back);
        QCOMPARE(back->productName, given.productName);
        QCOMPARE(back->companyName, given.companyName);
        QCOMPARE(back->website, given.website);
        QCOMPARE(back->skin, true);
        const std::optional<WebsiteIdentity> empty = identityFromArguments(identityArguments({}));
        QVERIFY(empty);
        QVERIFY(empty->website.isEmpty());
        QCOMPARE(empty->skin, false);
    }

    void malformedArgumentsAreRefused_data() {
        QTest::addColumn<QStringList>("arguments");
        const QStringList full = identityArguments({"P", "C", "W", false});
        QTest::newRow("none") << QStringList();
        QTest::newRow("one missing") << full.mid(2);
        QTest::newRow("value missing") << full.mid(0, 7);
        QTest::newRow("twice") << full + QStringList{"--product", "Q"};
        QTest::newRow("unknown option") << full + QStringList{"--no-sandbox", "1"};
        QTest::newRow("skin not a switch") << QStringList(full.mid(0, 6)) + QStringList{"--skin", "yes"};
    }
    void malformedArgumentsAreRefused() {
        QFETCH(QStringList, arguments);
        QVERIFY(!identityFromArguments(arguments));
    }

    // Settings made for some other program never weaken the browser's web
    // engine: of its switches only those known to be harmless pass, read as
    // the engine reads them; the rest of the environment passes untouched.
    // dropped: how the browser is told what was left out.
    void environmentKeepsTheSandbox_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("ordinaryUser");
        QTest::addColumn<QString>("dropped");
        const QStringList rest{"LANG=de_DE.UTF-8", "HTTPS_PROXY=http://proxy.test:3128", "QT_SCALE_FACTOR=2"};
        const auto flags = [](const QString& value) { return QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=" + value}; };
        QTest::newRow("nothing to drop") << rest << rest << "";
        QTest::newRow("sandbox off") << rest + QStringList{"QTWEBENGINE_DISABLE_SANDBOX=1"} << rest
                                     << "QTWEBENGINE_DISABLE_SANDBOX";
        QTest::newRow("debugging port") << rest + QStringList{"QTWEBENGINE_REMOTE_DEBUGGING=9222"} << rest
                                        << "QTWEBENGINE_REMOTE_DEBUGGING";
        // Another program in place of the engine's own helper.
        QTest::newRow("helper program swapped")
            << rest + QStringList{"QTWEBENGINE_PROCESS_PATH=/tmp/not-the-engine"} << rest << "QTWEBENGINE_PROCESS_PATH";
        QTest::newRow("flags")
            << flags(
                   "--disable-gpu --no-sandbox -no-sandbox --remote-debugging-port=9222 --remote-debugging-pipe "
                   "--ignore-gpu-blocklist")
            << flags("--disable-gpu --ignore-gpu-blocklist")
            << "--no-sandbox -no-sandbox --remote-debugging-port --remote-debugging-pipe";
        QTest::newRow("flags, all dropped") << flags("--no-sandbox --remote-debugging-port=1") << QStringList{}
                                            << "--no-sandbox --remote-debugging-port";
        // The engine takes the quotes out, and reads a switch with one dash
        // or two; what is kept is written back so that it reads the same.
        QTest::newRow("flags however spelled")
            << flags(
                   "\"--no-sandbox\" --no-\"sandbox\" --single-process --no-zygote "
                   "--disable-setuid-sandbox --disable-namespace-sandbox -disable-seccomp-filter-sandbox "
                   "--disable-gpu-sandbox --DISABLE-WEB-SECURITY --remote-debugging-pipe=x "
                   "--remote-debugging-io-pipes --renderer-cmd-prefix=\"gdb --args\" --gpu-launcher=/bin/x "
                   "--user-agent=\"Tressik Test\"  --disable-gpu")
            << flags("\"--user-agent=Tressik Test\" --disable-gpu")
            << "--no-sandbox --no-sandbox --single-process --no-zygote --disable-setuid-sandbox "
               "--disable-namespace-sandbox -disable-seccomp-filter-sandbox --disable-gpu-sandbox "
               "--DISABLE-WEB-SECURITY --remote-debugging-pipe --remote-debugging-io-pipes --renderer-cmd-prefix "
               "--gpu-launcher";
        // Known to be harmless or not passed: a switch that merely looks like
        // one of those is no more known than any other.
        QTest::newRow("look-alikes go too")
            << QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--no-sandboxing --remote-debugging-address=::1 "
                           "--enable-sandbox-logging \"--user-agent=A  B\"",
                           "QTWEBENGINE_DISABLE_SANDBOX_X=1"}
            << QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=\"--user-agent=A  B\"", "QTWEBENGINE_DISABLE_SANDBOX_X=1"}
            << "--no-sandboxing --remote-debugging-address --enable-sandbox-logging";
        // The engine trims blanks around every switch before it reads it.
        QTest::newRow("blanks around a switch")
            << flags("--no-sandbox\t \t--no-sandbox \n--single-process\n \v--in-process-gpu\r\f \t--disable-gpu\n")
            << flags("--disable-gpu") << "--no-sandbox --no-sandbox --single-process --in-process-gpu";
        // Site isolation, the script engine's own switches, the GPU inside the
        // browser's process.
        QTest::newRow("isolation and the script engine")
            << flags(
                   "--disable-features=IsolateOrigins,site-per-process --js-flags=--allow-natives-syntax "
                   "--in-process-gpu --Enable-Features=VaapiVideoDecoder,*Vulkan<Trial.Group:p/1, "
                   "--enable-features=VaapiVideoDecoder,SitePerProcess \"--disable-features=OverlayScrollbar, "
                   "UseSkiaRenderer\" --disable-features=")
            << flags(
                   "--Enable-Features=VaapiVideoDecoder,*Vulkan<Trial.Group:p/1, "
                   "\"--disable-features=OverlayScrollbar, UseSkiaRenderer\" --disable-features=")
            << "--disable-features=IsolateOrigins,site-per-process --js-flags --in-process-gpu "
               "--enable-features=VaapiVideoDecoder,SitePerProcess";
        // Every one known, so the flags stay exactly as written.
        QTest::newRow("the harmless, however spelled")
            << flags(
                   "--DISABLE-GPU -use-gl=egl \"--lang\"=de --force-device-scale-factor=1.5 --use-angle=swiftshader "
                   "--force-renderer-accessibility --disable-gpu-compositing")
            << flags(
                   "--DISABLE-GPU -use-gl=egl \"--lang\"=de --force-device-scale-factor=1.5 --use-angle=swiftshader "
                   "--force-renderer-accessibility --disable-gpu-compositing")
            << "";
        // Not a switch, or the end of the switches: nothing a user needs.
        QTest::newRow("no switch at all") << flags("about:blank -- - --disable-gpu \"\" ---no-sandbox")
                                          << flags("--disable-gpu") << "about:blank -- - \"\" ---no-sandbox";
        // What the browser prints is one line, whatever a switch holds; a
        // value, which may be anyone's business, is not printed.
        QTest::newRow("named on one line, without values")
            << flags("\"--proxy-server=http://user:secret@proxy.test\" \"--js-\nflags=x\" \"--a\rb\" --disable-gpu")
            << flags("--disable-gpu") << "--proxy-server --js-?flags --a?b";
        // Only the program says what it left out.
        QTest::newRow("a list of the caller's own")
            << rest + QStringList{"TRESSIK_BROWSER_DROPPED=--no-sandbox"} << rest << "";
    }
    void environmentKeepsTheSandbox() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, ordinaryUser);
        QFETCH(QString, dropped);
        QProcessEnvironment environment;
        for (const QString& entry : given) environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
        QProcessEnvironment out = BrowserProtocol::browserEnvironment(environment, false);
        QCOMPARE(out.value(kDroppedVariable), dropped);
        const QByteArray notice = droppedNotice(out);
        if (dropped.isEmpty()) {
            QVERIFY(!out.contains(kDroppedVariable));
            QCOMPARE(notice, QByteArray());
        } else {
            QCOMPARE(notice.count('\n'), 1);
            QVERIFY(notice.startsWith("tressik-browser: "));
            QVERIFY2(notice.endsWith(": " + dropped.toLocal8Bit() + "\n"), notice.constData());
        }
        out.remove(kDroppedVariable);
        QStringList got = out.toStringList();
        got.sort();
        ordinaryUser.sort();
        QCOMPARE(got, ordinaryUser);
        // Root cannot run the engine sandboxed: there nothing is dropped.
        QProcessEnvironment asGiven = environment;
        asGiven.remove(kDroppedVariable);
        QCOMPARE(BrowserProtocol::browserEnvironment(environment, true), asGiven);
    }

    // A browser started by hand may be given anything: still one line.
    void droppedNoticeIsOneLine() {
        QProcessEnvironment environment;
        environment.insert(kDroppedVariable, "--a\n--b\r\n");
        QCOMPARE(droppedNotice(environment).count('\n'), 1);
        QVERIFY(droppedNotice(environment).endsWith(": --a?--b??\n"));
        QCOMPARE(droppedNotice({}), QByteArray());
    }
};

QTEST_MAIN(tst_BrowserProtocol)
#include "tst_BrowserProtocol.moc"
