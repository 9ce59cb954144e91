# Sourced by the scripts: the Wine settings every run of ours uses.
# Never the user's ~/.wine: the project keeps its prefixes under .cache/ and build folders.
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono/Gecko prompts; a crash exits at once (code 5) instead of starting the debugger; shortcuts
# made inside a prefix (the installer's) create no menu entries on the host.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d}"
