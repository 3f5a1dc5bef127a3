#include "widgets/wheelscroll.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace {

bool TakesWheelForValue(const QWidget* widget)
{
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget)
           || qobject_cast<const QAbstractSpinBox*>(widget);
}

// Watches the window's value controls: a press takes one, the pointer
// leaving it (a popup of its own open aside) lets it go, and a wheel turn
// over a control not taken passes on, ignored, to the control's parents.
class WheelScrollFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* control = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_pTaken = control;
            m_TakenAt = control->mapToGlobal(QPoint());
            break;
        case QEvent::Leave:
            if (control == m_pTaken && !QApplication::activePopupWidget())
                m_pTaken = nullptr;
            break;
        case QEvent::Wheel:
            if (control->hasFocus() || IsTaken(control))
                break;
            event->ignore();
            return true;
        default:
            break;
        }
        return false;
    }

private:
    // A popup closed away from the control leaves it no Leave: the pointer
    // may be elsewhere, and the control slide under it as the window
    // scrolls. A control that moved since its press is taken no more.
    bool IsTaken(QWidget* control)
    {
        if (control == m_pTaken && control->mapToGlobal(QPoint()) != m_TakenAt)
            m_pTaken = nullptr;
        return control == m_pTaken;
    }

    QPointer<QWidget> m_pTaken;
    QPoint m_TakenAt;
};

}  // namespace

void LetWheelScrollPastUntakenControls(QWidget* window)
{
    auto* filter = new WheelScrollFilter(window);
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !TakesWheelForValue(widget))
            continue;
        const Qt::FocusPolicy policy = widget->focusPolicy();
        if ((policy & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::FocusPolicy(policy & ~(Qt::WheelFocus & ~Qt::StrongFocus)));
        widget->installEventFilter(filter);
    }
}
