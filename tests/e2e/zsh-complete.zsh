#!/usr/bin/env zsh
# The zsh completions in DIR as zsh itself runs them: an interactive zsh in
# a pseudo-terminal (zpty) loads them with compinit, each line below is
# typed with a Tab after it, and the line the completion leaves must be the
# one expected (each case has one match, which zsh puts in place).
#
# usage: zsh-complete.zsh DIR
emulate -L zsh
setopt err_return no_unset
dir=${1:A}
zmodload zsh/zpty
scratch=$(mktemp -d)
cd $scratch
touch 'my song.fc'
mkdir frames
results=$scratch/results

# Typed | expected line afterwards.
cases=(
  'fctool ren|fctool render '
  'fctool render x.fc --form|fctool render x.fc --format='
  'fctool render x.fc --format=fl|fctool render x.fc --format=flac '
  'fctool render x.fc --so|fctool render x.fc --solo='
  'fctool info my|fctool info my\ song.fc '
  'fctool play x.fc --lo|fctool play x.fc --loops='
  'ornavel --full|ornavel --fullscreen '
  'ornavel --mod|ornavel --module='
  'ornavel-capture --png|ornavel-capture --png-dir='
  'ornavel-capture --png-dir=fr|ornavel-capture --png-dir=frames/'
  'fctool --vers|fctool --version '
)

zpty shell zsh -f -i
zpty -w shell "PS1='> '; fpath=($dir \$fpath); autoload -U compinit; compinit -u -D"
# The line as it stands, quoted so that it fits on one line of the results.
zpty -w shell "save() { print -r -- \"\${(q)BUFFER}\" >>$results; BUFFER= }; zle -N save; bindkey '^Xs' save"
for c in $cases; do
  zpty -w -n shell "${c%%|*}"$'\t'
  sleep 0.5
  zpty -w -n shell $'\C-xs'
  sleep 0.2
done
zpty -w shell 'exit'
sleep 0.3
zpty -d shell
got=("${(@f)$(<$results)}")
failed=0
for ((i = 1; i <= $#cases; i++)); do
  want=${(q)${cases[i]#*|}}
  if [[ ${got[i]-} != "$want" ]]; then
    print -r -- "zsh: after '${cases[i]%%|*}<Tab>' the line is '${got[i]-}', not '$want'"
    failed=1
  fi
done
rm -rf $scratch
exit $failed
