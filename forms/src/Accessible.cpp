#include "Accessible.h"

#include "FormWindow.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QPushButton>

namespace forms::detail {

namespace {

    class AccessibleControl : public QAccessibleWidget {
    public:
        using QAccessibleWidget::QAccessibleWidget;

        // In the screen's pixels, which differ from the toolkit's where it
        // scales for a dense screen.
        QRect rect() const override
        {
            const QRect logical = QAccessibleWidget::rect();
            const qreal ratio = widget()->devicePixelRatioF();
            if (ratio == 1.0)
                return logical;
            return QRect(qRound(logical.x() * ratio), qRound(logical.y() * ratio),
                qRound(logical.width() * ratio), qRound(logical.height() * ratio));
        }
    };

    bool InBlockedForm(const QWidget* Widget)
    {
        const auto* window = dynamic_cast<const FormWindow*>(Widget->window());
        return window && window->Form().Blocked();
    }

    class AccessibleButton final : public AccessibleControl {
    public:
        explicit AccessibleButton(QPushButton* Button)
            : AccessibleControl(Button, QAccessible::Button)
        {
        }

        QString text(QAccessible::Text Kind) const override
        {
            if (Kind != QAccessible::Name)
                return AccessibleControl::text(Kind);
            // The caption less the ampersand that marks its access key.
            QString caption = static_cast<QPushButton*>(widget())->text();
            for (qsizetype i = 0; i < caption.size(); ++i)
                if (caption[i] == QLatin1Char('&'))
                    caption.remove(i, 1);
            return caption;
        }

        QAccessible::State state() const override
        {
            QAccessible::State state = AccessibleControl::state();
            const auto* button = static_cast<QPushButton*>(widget());
            state.pressed = button->isDown();
            state.defaultButton = button->isDefault();
            if (InBlockedForm(widget()))
                state.disabled = true;
            return state;
        }

        QStringList actionNames() const override
        {
            return QStringList { pressAction() } + AccessibleControl::actionNames();
        }

        void doAction(const QString& Action) override
        {
            if (Action != pressAction()) {
                AccessibleControl::doAction(Action);
                return;
            }
            // The button itself refuses the click while its form is blocked.
            if (widget()->isEnabled())
                static_cast<QPushButton*>(widget())->animateClick();
        }
    };

    class AccessibleLabel final : public AccessibleControl {
    public:
        explicit AccessibleLabel(QLabel* Label)
            : AccessibleControl(Label, QAccessible::StaticText)
        {
        }

        QString text(QAccessible::Text Kind) const override
        {
            if (Kind == QAccessible::Name)
                return static_cast<QLabel*>(widget())->text();
            return AccessibleControl::text(Kind);
        }
    };

} // namespace

QAccessibleInterface* AccessibleFactory(const QString&, QObject* Object)
{
    auto* widget = qobject_cast<QWidget*>(Object);
    // Only what forms are made of; other widgets, such as a message box's,
    // keep what the toolkit gives them.
    if (!widget || !dynamic_cast<FormWindow*>(widget->window()))
        return nullptr;
    if (widget->isWindow())
        return new AccessibleControl(widget, QAccessible::Window);
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return new AccessibleButton(button);
    if (auto* label = qobject_cast<QLabel*>(widget))
        return new AccessibleLabel(label);
    return nullptr;
}

} // namespace forms::detail
