// What screen readers see of forms, buttons and labels.

#include "Accessible.h"

#include "FormWindow.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <vector>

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

    // A label and the label beside it, on its right, that it names, as "x"
    // names the value after it; Beside is null for a label that names none.
    struct LabelPair {
        QLabel* Label;
        QLabel* Beside;
    };

    QRect InWindow(const QWidget* Widget)
    {
        return QRect(Widget->mapTo(Widget->window(), QPoint(0, 0)), Widget->size());
    }

    // The labels that Window shows, paired by where they stand, in reading
    // order: top, then left. A label is paired with the nearest unpaired one
    // that starts right of it and shares some of its height, which pairs a
    // tall label, or one that stands a little higher or lower, with the text
    // on its row and not with the row above or below.
    std::vector<LabelPair> LabelPairs(const QWidget* Window)
    {
        struct Placed {
            QLabel* Label;
            QRect Rect;
            int Partner = -1;
            bool Names = false;
        };
        // Every label of the form: the layer shows every one it has.
        std::vector<Placed> labels;
        for (QLabel* label : Window->findChildren<QLabel*>())
            if (label->window() == Window)
                labels.push_back({ label, InWindow(label) });
        std::stable_sort(labels.begin(), labels.end(), [](const Placed& A, const Placed& B) {
            return A.Rect.top() != B.Rect.top() ? A.Rect.top() < B.Rect.top() : A.Rect.left() < B.Rect.left();
        });

        const int count = int(labels.size());
        for (int i = 0; i < count; ++i) {
            if (labels[i].Partner >= 0)
                continue;
            const QRect& rect = labels[i].Rect;
            int nearest = -1;
            for (int j = 0; j < count; ++j) {
                const QRect& other = labels[j].Rect;
                const bool overlaps
                    = other.top() < rect.top() + rect.height() && rect.top() < other.top() + other.height();
                if (j == i || labels[j].Partner >= 0 || other.left() < rect.left() + rect.width()
                    || !overlaps)
                    continue;
                if (nearest < 0 || other.left() < labels[nearest].Rect.left())
                    nearest = j;
            }
            if (nearest >= 0) {
                labels[i].Partner = nearest;
                labels[i].Names = true;
                labels[nearest].Partner = i;
            }
        }

        // Each pair where the first of its two stands.
        std::vector<LabelPair> pairs;
        std::vector<bool> given(labels.size(), false);
        for (int i = 0; i < count; ++i) {
            if (given[i])
                continue;
            given[i] = true;
            const int partner = labels[i].Partner;
            if (partner < 0) {
                pairs.push_back({ labels[i].Label, nullptr });
                continue;
            }
            given[partner] = true;
            const int names = labels[i].Names ? i : partner;
            pairs.push_back({ labels[names].Label, labels[labels[names].Partner].Label });
        }
        return pairs;
    }

    // Blanks that a caption carries for its layout are not spoken.
    QString Spoken(const QLabel* Label)
    {
        return Label->text().simplified();
    }

    // What the window's labels show, each pair as "x: I", the pairs
    // separated by commas.
    QString LabelsDescription(const QWidget* Window)
    {
        QStringList parts;
        for (const LabelPair& pair : LabelPairs(Window)) {
            QStringList texts;
            for (const QLabel* label : { pair.Label, pair.Beside })
                if (label && !Spoken(label).isEmpty())
                    texts << Spoken(label);
            if (!texts.isEmpty())
                parts << texts.join(QStringLiteral(": "));
        }
        return parts.join(QStringLiteral(", "));
    }

    class AccessibleForm final : public AccessibleControl {
    public:
        explicit AccessibleForm(QWidget* Window)
            : AccessibleControl(Window, QAccessible::Window)
        {
        }

        // A screen reader speaks a window that becomes active as its name,
        // its role and its description: the description gives what the
        // labels show, which neither the name nor the focused button does.
        QString text(QAccessible::Text Kind) const override
        {
            if (Kind == QAccessible::Description)
                return LabelsDescription(widget());
            return AccessibleControl::text(Kind);
        }
    };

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

        // A label names the one beside it, which is labelled by it.
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
            QAccessible::Relation Match) const override
        {
            auto relations = AccessibleControl::relations(Match);
            const auto* self = static_cast<QLabel*>(widget());
            for (const LabelPair& pair : LabelPairs(self->window())) {
                if (!pair.Beside)
                    continue;
                if (pair.Label == self && (Match & QAccessible::Labelled))
                    relations.append(
                        { QAccessible::queryAccessibleInterface(pair.Beside), QAccessible::Labelled });
                if (pair.Beside == self && (Match & QAccessible::Label))
                    relations.append(
                        { QAccessible::queryAccessibleInterface(pair.Label), QAccessible::Label });
            }
            return relations;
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
        return new AccessibleForm(widget);
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return new AccessibleButton(button);
    if (auto* label = qobject_cast<QLabel*>(widget))
        return new AccessibleLabel(label);
    return nullptr;
}

void LabelTextChanged(QWidget* Label)
{
    // With no assistive technology listening, the toolkit would still look
    // up, or make, the window's accessible object for the event, and drop it.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(Label->window(), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace forms::detail
