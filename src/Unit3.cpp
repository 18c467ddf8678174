#include "Unit3.h"

#include "Unit2.h"

void ShowForm3()
{
    TForm3* form = forms::Create<TForm3>(nullptr);
    const forms::TReleaseOnExit release(form);
    form->ShowModal();
}

// The second window is open beneath this one, for only it can open it; the
// change shows there once this window has been closed.
void TForm3::Button1Click(forms::TObject*)
{
    Form2->Text3 = "myself";
}
