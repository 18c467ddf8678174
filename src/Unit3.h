#pragma once

#include <forms/Forms.h>
#include <forms/StdCtrls.h>

// The third window: its one button changes the second window's third text.
class TForm3 : public forms::TForm {
public:
    using TForm::TForm;

    PUBLISHED(forms::TButton, Button1);

    PUBLISHED_HANDLER(Button1Click);
};

// Opens a fresh third window modally and returns once it has been closed.
void ShowForm3();
