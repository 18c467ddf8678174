// The program's three windows written directly on Qt Widgets, with no layer
// in between: the benchmark's peer. It has the same places, outer sizes,
// captions, fonts, colours, texts, window type and modal behaviour as
// handoff, so that what handoff costs beyond it is what its layer costs.
// The places, sizes, captions and font sizes are those of the program's
// descriptions (design.h, generated from them).
// Built as bench-plain with PEER_PLACES_NOTHING, it is the program a naive
// port would be: each window only moved and resized to the designed
// numbers, its frame left wherever the window manager puts it.

#include "design.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QWindow>
#include <string>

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
// A designed caption, without a copy (as QStringLiteral would).
QString Text(const char16_t* text)
{
    return QString::fromRawData(
        reinterpret_cast<const QChar*>(text), qsizetype(std::char_traits<char16_t>::length(text)));
}

QRect ToQRect(const design::Rect& rect)
{
    return QRect(rect.Left, rect.Top, rect.Width, rect.Height);
}

template <class Base>
class Window : public Base {
public:
    explicit Window(const design::Window& design)
        : design_(design)
        , frame_(ToQRect(design.Frame))
    {
        // handoff's windows, the modal ones too, are ordinary top-level
        // windows with no transient hint; a dialog's type would change how a
        // window manager places and shows it (mutter fades in a normal
        // window, not a dialog).
        this->setWindowFlags(Qt::Window);
        this->setWindowTitle(Text(design.Caption16));
        this->setFont(DesignFont(design.FontPixels));
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
        this->setPalette(palette);
        this->setAutoFillBackground(true);
        this->move(frame_.topLeft());
        this->resize(frame_.size());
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

    QPushButton* AddButton()
    {
        auto* button = new QPushButton(Text(design_.Button.Caption16), this);
        button->setGeometry(ToQRect(design_.Button.Bounds));
        button->setAutoDefault(true);
        return button;
    }

    // A label as big as its text, trailing blanks included.
    QLabel* AddLabel(int index)
    {
        const design::Control& design = design_.Labels[index];
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setFont(DesignFont(design.FontPixels));
        label->move(design.Bounds.Left, design.Bounds.Top);
        SetText(label, Text(design.Caption16));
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
    const design::Window& design_;
    QRect frame_;
};

class Form3 : public Window<QDialog> {
public:
    explicit Form3(QString& text3)
        : Window(design::Windows[2])
    {
        QPushButton* button = AddButton();
        connect(button, &QPushButton::clicked, this, [&text3] { text3 = QStringLiteral("myself"); });
        button->setFocus();
    }
};

class Form2 : public Window<QDialog> {
public:
    Form2()
        : Window(design::Windows[1])
    {
        // x, y and z, then the three texts.
        AddLabel(0);
        AddLabel(1);
        AddLabel(2);
        label4_ = AddLabel(3);
        label5_ = AddLabel(4);
        label6_ = AddLabel(5);
        QPushButton* button = AddButton();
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
        : Window(design::Windows[0])
    {
        QPushButton* button = AddButton();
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
