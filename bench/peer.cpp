// The program's three windows written directly on Qt Widgets, with no layer
// in between: the benchmark's peer. It has the same places, outer sizes,
// captions, fonts, colours, texts, window type and modal behaviour as
// handoff, so that what handoff costs beyond it is what its layer costs.
// Built as bench-plain with PEER_PLACES_NOTHING, it is the program a naive
// port would be: each window only moved and resized to the designed
// numbers, its frame left wherever the window manager puts it.

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QWindow>

namespace {

// The windows are designed in "MS Sans Serif", which Liberation Sans stands
// in for, as in handoff.
QFont DesignFont(int pixels)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    return font;
}

// A top-level window whose outer frame has the designed place and size: Qt
// sizes the client area, so once a window manager has framed the window its
// frame is taken off the client size, and where the window manager put the
// frame elsewhere (icewm puts Form2 and Form3 5 px up and left), it is
// moved back.
template <class Base>
class Window : public Base {
public:
    Window(const QString& caption, const QRect& frame)
        : frame_(frame)
    {
        // handoff's windows, the modal ones too, are ordinary top-level
        // windows with no transient hint; a dialog's type would change how a
        // window manager places and shows it (mutter fades in a normal
        // window, not a dialog).
        this->setWindowFlags(Qt::Window);
        this->setWindowTitle(caption);
        this->setFont(DesignFont(11));
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
        this->setPalette(palette);
        this->setAutoFillBackground(true);
        this->move(frame.topLeft());
        this->resize(frame.size());
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        Base::showEvent(event);
        this->windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
#ifndef PEER_PLACES_NOTHING
        if (watched == this->windowHandle() && event->type() == QEvent::Expose) {
            const QSize client = frame_.size().shrunkBy(this->windowHandle()->frameMargins());
            if (client != this->size())
                this->resize(client);
            if (this->frameGeometry().topLeft() != frame_.topLeft())
                this->move(frame_.topLeft());
        }
#endif
        return Base::eventFilter(watched, event);
    }

    QPushButton* AddButton(const QString& text, const QRect& bounds)
    {
        auto* button = new QPushButton(text, this);
        button->setGeometry(bounds);
        button->setAutoDefault(true);
        return button;
    }

    // A label as big as its text, trailing blanks included.
    QLabel* AddLabel(const QString& text, const QPoint& place)
    {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setFont(DesignFont(24));
        label->move(place);
        SetText(label, text);
        return label;
    }

    static void SetText(QLabel* label, const QString& text)
    {
        label->setText(text);
        const QFontMetrics metrics(label->font());
        label->resize(
            metrics.horizontalAdvance(text.isEmpty() ? QStringLiteral(" ") : text), metrics.height());
    }

private:
    QRect frame_;
};

class Form3 : public Window<QDialog> {
public:
    explicit Form3(QString& text3)
        : Window(QStringLiteral("Form3"), { 456, 159, 239, 292 })
    {
        QPushButton* button = AddButton(QStringLiteral("Yuo Change Myself"), { 36, 78, 163, 25 });
        connect(button, &QPushButton::clicked, this, [&text3] { text3 = QStringLiteral("myself"); });
        button->setFocus();
    }
};

class Form2 : public Window<QDialog> {
public:
    Form2()
        : Window(QStringLiteral("Form2"), { 81, 154, 344, 406 })
    {
        AddLabel(QStringLiteral("x"), { 78, 156 });
        AddLabel(QStringLiteral("y"), { 78, 186 });
        AddLabel(QStringLiteral("z"), { 78, 222 });
        label4_ = AddLabel(QStringLiteral("Label4"), { 114, 156 });
        label5_ = AddLabel(QStringLiteral("Label5"), { 114, 192 });
        label6_ = AddLabel(QStringLiteral("Label6"), { 114, 228 });
        QPushButton* button = AddButton(QStringLiteral("call Form3"), { 84, 78, 75, 25 });
        connect(button, &QPushButton::clicked, this, [this] {
            Form3 form3(text3_);
            form3.exec();
            // The third window may have changed the third text while it was open.
            SetText(label6_, text3_);
        });
        button->setFocus();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        text1_ = QStringLiteral("I ");
        text2_ = QStringLiteral("love ");
        text3_ = QStringLiteral("you  ");
        SetText(label4_, text1_);
        SetText(label5_, text2_);
        SetText(label6_, text3_);
        Window::showEvent(event);
    }

private:
    QLabel* label4_;
    QLabel* label5_;
    QLabel* label6_;
    QString text1_;
    QString text2_;
    QString text3_;
};

class Form1 : public Window<QWidget> {
public:
    Form1()
        : Window(QStringLiteral("Form1"), { 121, 110, 696, 480 })
    {
        QPushButton* button = AddButton(QStringLiteral("Call Form2"), { 180, 150, 75, 25 });
        connect(button, &QPushButton::clicked, this, [] {
            Form2 form2;
            form2.exec();
        });
        button->setFocus();
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    Form1 form1;
    form1.show();
    return QApplication::exec();
}
