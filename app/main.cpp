// The saver's entry: the application object, the main form, the message loop.
#include "app/VexaForm.h"
#include "ui/Forms.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  lumadex::ui::TApplication application;
  application.Initialize();
  application.CreateForm<lumadex::app::TvexaForm>();
  application.Run();
  return 0;
}
