#include "appglobals.h"

bool show_mess = false;
QString font_app;
QString font_size;
