# Copies the shipped files (assets/) into the program folder; an absent folder copies nothing.
if(EXISTS "${SRC}")
  file(COPY "${SRC}/" DESTINATION "${DST}")
else()
  file(MAKE_DIRECTORY "${DST}")
endif()
