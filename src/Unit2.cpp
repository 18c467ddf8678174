#include "Unit2.h"

#include "Unit3.h"

TForm2* Form2 = nullptr;

void ShowForm2()
{
    Form2 = forms::Create<TForm2>(nullptr);
    const forms::TReleaseOnExit release(Form2);
    Form2->ShowModal();
}

void TForm2::FormShow(forms::TObject*)
{
    Text1 = "I ";
    Text2 = "love ";
    Text3 = "you  ";
    Label4->SetCaption(Text1);
    Label5->SetCaption(Text2);
    Label6->SetCaption(Text3);
}

void TForm2::Button1Click(forms::TObject*)
{
    ShowForm3();
    // The third window may have changed Text3 while it was open.
    Label6->SetCaption(Text3);
}
