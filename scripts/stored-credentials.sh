#!/usr/bin/env bash
# Prints the stored form of a database user name and password, as the settings USER and
# PASSWORD of config/hwConfig.ini hold them. Installed beside the program as
# print-stored-credentials (<prefix>/bin, <build>/bin):
#
#     /opt/quorvel/bin/print-stored-credentials
#
# asks for both (the password without showing it) and prints the two lines USER=... and
# PASSWORD=... to copy into the database's section. Read from a pipe, the first line is the
# user name and the second the password. Nothing is passed on the command line, where every
# user of the computer could read it in the list of processes.
#
# The stored form only keeps the texts from casual reading; it is no encryption. Digits, capital
# and small letters are each rotated by the sum of their class's character codes (modulo 10 or
# 26); every other character stays. "?" and the three amounts (a digit, a capital and a small
# letter) follow: "abc" is stored as "ijk?0Ai", an empty text as "?0Aa".
set -euo pipefail

scramble() {
    local text=$1 out='' c code i
    local -i digits=0 upper=0 lower=0
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        case $c in
        [0-9]) printf -v code '%d' "'$c"; digits+=code ;;
        [A-Z]) printf -v code '%d' "'$c"; upper+=code ;;
        [a-z]) printf -v code '%d' "'$c"; lower+=code ;;
        esac
    done
    local -i d=$((digits % 10)) u=$((upper % 26)) l=$((lower % 26))
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        case $c in
        [0-9]) printf -v code '%d' "'$c"; printf -v c "\\$(printf '%03o' $(((code - 48 + d) % 10 + 48)))" ;;
        [A-Z]) printf -v code '%d' "'$c"; printf -v c "\\$(printf '%03o' $(((code - 65 + u) % 26 + 65)))" ;;
        [a-z]) printf -v code '%d' "'$c"; printf -v c "\\$(printf '%03o' $(((code - 97 + l) % 26 + 97)))" ;;
        esac
        out+=$c
    done
    printf -v c "\\$(printf '%03o' $((48 + d)))\\$(printf '%03o' $((65 + u)))\\$(printf '%03o' $((97 + l)))"
    printf '%s?%s' "$out" "$c"
}

# Only ASCII digits and letters take part, whatever the locale's ranges say.
export LC_ALL=C.UTF-8

if [ -t 0 ]; then
    read -r -p 'Benutzername des Datenbankkontos: ' user
    read -r -s -p 'Passwort des Datenbankkontos: ' password
    echo >&2
else
    IFS= read -r user || true
    IFS= read -r password || true
fi

# The configuration file keeps no blanks at the beginning or end of a value.
for value in "$user" "$password"; do
    if [ "$value" != "${value#[[:space:]]}" ] || [ "$value" != "${value%[[:space:]]}" ]; then
        echo 'Benutzername und Passwort dürfen nicht mit einem Leerzeichen beginnen oder enden:' \
            'die Konfigurationsdatei würde es abschneiden.' >&2
        exit 1
    fi
done

printf 'USER=%s\n' "$(scramble "$user")"
printf 'PASSWORD=%s\n' "$(scramble "$password")"
