# Where `cmake --install` puts the deliverables. With an install prefix P
# (`cmake --install BUILD --prefix P`, or CMAKE_INSTALL_PREFIX when
# configuring) the plug-ins and their QDV-resources folder go into P/lib/vst,
# a folder Ardour, Qtractor and other Linux hosts search, and the tools into
# P/bin. Without one they go to the installing user: the plug-ins into
# ~/.vst, the tools into ~/.local/bin. HOME is read when installing, not
# when configuring. A staged install (DESTDIR) puts everything below
# DESTDIR: file(INSTALL) adds it to the folder by itself.
#
# CMake's own default prefix (/usr/local) is replaced by an empty one, which
# stands for the per-user install; a prefix given on the command line of
# `cmake --install` then always counts. A build folder configured before
# this rule holds that default in its cache too.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT OR
   (QDV_CONFIGURED_BEFORE AND NOT DEFINED CACHE{QDV_INSTALL_PREFIX_SET} AND CMAKE_INSTALL_PREFIX STREQUAL "/usr/local"))
  set(CMAKE_INSTALL_PREFIX "" CACHE PATH
      "Install prefix: PREFIX/lib/vst and PREFIX/bin; empty: ~/.vst and ~/.local/bin of the installing user" FORCE)
endif()
set(QDV_INSTALL_PREFIX_SET ON CACHE INTERNAL "The install prefix has been looked at")

# qdv_install_folder(<variable> <folder below the prefix> <folder below HOME>)
# The code that sets <variable>, when installing, to the folder for one kind
# of file: below the prefix when there is one, else below the installing
# user's home, which must then be known.
function(qdv_install_folder out below_prefix below_home)
  set(${out} "
  if(CMAKE_INSTALL_PREFIX)
    set(folder \"\${CMAKE_INSTALL_PREFIX}/${below_prefix}\")
  else()
    if(NOT IS_ABSOLUTE \"\$ENV{HOME}\")
      message(FATAL_ERROR \"HOME does not name a folder, so there is no ~/${below_home} to install into: \"
                          \"set HOME, give a prefix (cmake --install BUILD --prefix /usr/local), \"
                          \"or name the plug-ins' folder with -DQDV_VST_INSTALL_DIR=FOLDER\")
    endif()
    set(folder \"\$ENV{HOME}/${below_home}\")
  endif()
" PARENT_SCOPE)
endfunction()
