# The shipped texts, gathered from tools/texts/*.py: one module per part of the program (the
# shell and its dialogs, each module's views), so that adding a view adds a file of its own.
# Each module may define:
#   MESSAGES      [(identifier, German, English)]  the message catalogue (German is the reference;
#                 "%1" … "%6" are filled in by the program; a line break inside a text is "%CRLF";
#                 MESSAGEHTML_ texts are mark-up for the HTML labels: B, I, FONT, BR, IND, SUP)
#   PLACEHOLDERS  {identifier: "digits"}           placeholders a text must keep in every language
#   FORM_TEXTS    [(section, component, German, English, index width)]  designed captions
# The shell module comes first; the others follow in the order of their file names.
import os
import runpy
import types

_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'texts')


def _load(name):
    # Each texts file runs on its own; its top-level names become the part's attributes.
    return types.SimpleNamespace(**runpy.run_path(os.path.join(_DIR, name + '.py'), run_name='lm_texts_' + name))


_names = ['shell'] + sorted(f[:-3] for f in os.listdir(_DIR) if f.endswith('.py') and f != 'shell.py')
_mods = [_load(n) for n in _names]

TRANSLATOR = _mods[0].TRANSLATOR
MESSAGES = [m for mod in _mods for m in getattr(mod, 'MESSAGES', [])]
PLACEHOLDERS = {k: v for mod in _mods for k, v in getattr(mod, 'PLACEHOLDERS', {}).items()}
FORM_TEXTS = [t for mod in _mods for t in getattr(mod, 'FORM_TEXTS', [])]

_seen = {}
for _ident, _de, _en in MESSAGES:
    if _ident in _seen and _seen[_ident] != (_de, _en):
        raise SystemExit('message %s is defined twice with different texts' % _ident)
    _seen[_ident] = (_de, _en)
_keys = set()
for _sec, _comp, _de, _en, _w in FORM_TEXTS:
    if (_sec, _comp) in _keys:
        raise SystemExit('form text %s.%s is defined twice' % (_sec, _comp))
    _keys.add((_sec, _comp))
