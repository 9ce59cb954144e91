#include "ui/SizeGrip.h"

POINT SizeGripPosition(SIZE client, SIZE grip) { return {client.cx - grip.cx - 2, client.cy - grip.cy - 2}; }

TImage* AddSizeGrip(TWinControl& target, const TImage& templ) {
  POINT p = SizeGripPosition({target.ClientWidth(), target.ClientHeight()}, {templ.Width(), templ.Height()});
  auto* grip = new TImage(&target, &target, templ.Name, p.x, p.y, templ.Width(), templ.Height());
  grip->Stretch = templ.Stretch;
  grip->SetPicture(templ.Picture);
  grip->Cursor = templ.Cursor;
  grip->OnMouseDown = templ.OnMouseDown;
  // Anchored right and bottom only: the panel's or form's size changes move it along.
  grip->Anchors = akRight | akBottom;
  grip->SetVisible(true);
  grip->BringToFront();
  return grip;
}
