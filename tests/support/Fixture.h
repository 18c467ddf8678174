#pragma once

// A form for the layer's own tests: one button whose handler counts presses
// and runs what the test gives it.

#include <QString>
#include <forms/Forms.h>
#include <forms/StdCtrls.h>
#include <functional>

namespace test {

class TFixture : public forms::TForm {
public:
    explicit TFixture(const forms::TFormCreation& Creation)
        : TForm(Creation)
    {
        ++Alive;
    }
    ~TFixture() override { --Alive; }

    PUBLISHED(forms::TButton, Button1);
    PUBLISHED_HANDLER(Button1Click);

    std::function<void()> Action;
    int Presses = 0;

    static inline int Alive = 0;
};

inline void TFixture::Button1Click(forms::TObject*)
{
    ++Presses;
    if (Action)
        Action();
}

// A fixture named Name whose frame stands at Left, Top.
inline TFixture* NewFixture(const QString& Name, int Left = 100, int Top = 100)
{
    const QString text = QStringLiteral(R"({
    "class": "TFixture", "name": "%1", "Left": %2, "Top": %3, "Width": 300, "Height": 200, "Caption": "%1",
    "children": [
        { "class": "TButton", "name": "Button1", "Left": 10, "Top": 10, "Width": 75, "Height": 25,
          "Caption": "Press", "TabOrder": 0, "OnClick": "Button1Click" }
    ]
})")
                             .arg(Name)
                             .arg(Left)
                             .arg(Top);
    const QByteArray bytes = text.toUtf8();
    return forms::CreateFromDescription<TFixture>(nullptr, bytes.toStdString(), "fixture.json");
}

} // namespace test
