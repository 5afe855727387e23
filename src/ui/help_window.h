// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help window: the help text in a window of its own that does not block the main
// window. Esc hides it; showing it again reuses the same window and text.
#include <QPlainTextEdit>
#include <QWidget>

namespace kivro::ui {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    QPlainTextEdit* text_box() const { return text_box_; }
    // The size it opens at: about 80 characters by 30 lines of its text.
    QSize readable_size() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit_text_box();

    QPlainTextEdit* text_box_;
};

}  // namespace kivro::ui
