// SPDX-License-Identifier: GPL-3.0-or-later
// A window of another program for the braille keyboard's tests on a Wayland
// compositor where foot cannot run (it divides by the size of an output that
// has none, as KWin's virtual one): it writes every key it receives to a file
// as a terminal in raw mode sends it (a character as its UTF-8, Enter a CR,
// Backspace DEL, a cursor key its escape sequence, with ";5" under Ctrl). The
// characters are what the toolkit reads through the compositor's keymap, so a
// key arrives as the layout set for the session types it.
//
//   kivro-key-recorder FILE APP_ID
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>
#include <string>

namespace {

// The bytes a terminal sends for a key it has no character for.
std::string terminal_sequence(int key, bool ctrl) {
    const char* final = nullptr;
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return "\r";
        case Qt::Key_Backspace: return "\x7f";
        case Qt::Key_Up: final = "A"; break;
        case Qt::Key_Down: final = "B"; break;
        case Qt::Key_Right: final = "C"; break;
        case Qt::Key_Left: final = "D"; break;
        default: return {};
    }
    return std::string("\x1b[") + (ctrl ? "1;5" : "") + final;
}

class Recorder : public QRasterWindow {
public:
    explicit Recorder(std::FILE* out) : out_(out) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white); }
    void keyPressEvent(QKeyEvent* e) override {
        std::string bytes = terminal_sequence(e->key(), e->modifiers() & Qt::ControlModifier);
        if (bytes.empty()) bytes = e->text().toStdString();  // empty for Shift, AltGr and the like
        std::fwrite(bytes.data(), 1, bytes.size(), out_);
        std::fflush(out_);
    }

private:
    std::FILE* out_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kivro-key-recorder FILE APP_ID\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    // The Wayland app_id: how the compositor (and the test) names the window.
    QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[2]));
    std::FILE* out = std::fopen(argv[1], "ab");
    if (!out) return 1;
    Recorder window(out);
    window.resize(400, 300);
    window.show();
    const int rc = app.exec();
    std::fclose(out);
    return rc;
}
