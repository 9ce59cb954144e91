#include "app/AppContext.h"

TAppContext& AppContext() {
  static TAppContext ctx;
  return ctx;
}
