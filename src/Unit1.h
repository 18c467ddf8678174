#pragma once

#include <forms/Forms.h>
#include <forms/StdCtrls.h>

// The main window: its one button opens the second window.
class TForm1 : public forms::TForm {
public:
    using TForm::TForm;

    PUBLISHED(forms::TButton, Button1);

    PUBLISHED_HANDLER(Button1Click);
};

extern TForm1* Form1;
