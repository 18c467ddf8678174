#pragma once

#include <forms/Forms.h>
#include <forms/StdCtrls.h>
#include <string>

// The second window shows three texts beside x, y and z; the third window,
// opened from it, may change the third.
class TForm2 : public forms::TForm {
public:
    using TForm::TForm;

    PUBLISHED(forms::TButton, Button1);
    PUBLISHED(forms::TLabel, Label1);
    PUBLISHED(forms::TLabel, Label2);
    PUBLISHED(forms::TLabel, Label3);
    PUBLISHED(forms::TLabel, Label4);
    PUBLISHED(forms::TLabel, Label5);
    PUBLISHED(forms::TLabel, Label6);

    PUBLISHED_HANDLER(FormShow);
    PUBLISHED_HANDLER(Button1Click);

    std::string Text1;
    std::string Text2;
    std::string Text3;
};

// The second window while ShowForm2 has it open; it does not own it.
extern TForm2* Form2;

// Opens a fresh second window modally and returns once it has been closed.
void ShowForm2();
