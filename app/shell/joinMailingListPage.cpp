// The built-in sign-up page of the mailing-list window. Its script checks the
// address and hands the form's fields to the program through the reserved
// sign-up address; the program answers through kxSignedUp().
#include "app/shell/joinMailingListWindow.h"

// Gives the page as a constant text that the window's constructor edits before loading. When there
// is no subscribe address, that edit looks for the exact text id="signup" and adds disabled after
// it, so the attribute must keep this spelling and stand on the submit button alone. The window
// also finds the Don't Ask Me Again link by its id, dama, and calls kxSignedUp by name after a
// sign-up. The two links and the sign-up address are recognised by cancelLoad, so a change to them
// here needs the same change in the constants it compares with.
QString joinMailingListWindow::builtInPage()
{
    return QStringLiteral(R"PAGE(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="color-scheme" content="light dark">
<style>
html { margin: 0; }
body { margin: 20px; font: 13px -apple-system, "Helvetica Neue", sans-serif; cursor: default; -webkit-user-select: none; color: #222; background-color: transparent; }
h1 { font-size: 15px; margin: 0 0 12px 0; }
p { margin: 0 0 12px 0; }
input[type=email] { width: 250px; margin-left: 12px; font-size: 13px; }
input.error { border-color: #d33; }
.buttons { position: absolute; bottom: 20px; width: 460px; display: flex; justify-content: space-between; }
.button, input[type=submit] { font-size: 13px; height: 21px; line-height: 19px; padding: 0 14px; min-width: 80px; box-sizing: border-box;
  border: 1px solid #aaa; border-radius: 5px; background: #fff; color: inherit; text-align: center; display: inline-block; }
input[type=submit]:disabled { opacity: 0.5; }
a { text-decoration: none; color: inherit; cursor: default; }
.hidden { position: absolute; left: -5000px; }
@media (prefers-color-scheme: dark) {
  body { color: #eee; }
  input[type=email] { color: #eee; background: #121212; }
  .button, input[type=submit] { background: #555; border-color: #666; }
}
</style></head>
<body>
<h1>Join the Tarnwell mailing list</h1>
<p>Subscribe to our mailing list, and be informed of new Mac applications, updates and promotions, right in your mailbox.</p>
<form id="form" novalidate>
<div id="fields"><label for="email">e-mail address: </label><input type="email" id="email" name="signup[email]" placeholder="you@example.com" required>
<input type="hidden" name="utf8" value="&#x2713;">
<div class="hidden" aria-hidden="true"><input type="text" name="b_hp" tabindex="-1" value=""></div></div>
<div class="buttons">
<a class="button" id="dama" href="https://DontAskAgain.kx4.invalid">Don't Ask Me Again</a>
<span><a class="button" id="later" href="https://Later.kx4.invalid">Later</a>
<input type="submit" id="signup" value="Sign-Up"></span>
</div>
</form>
<script>
(function () {
  var form = document.getElementById("form");
  var field = document.getElementById("email");
  var button = document.getElementById("signup");
  function valid(text) { return /^.+@.+\..+$/.test(text); }
  field.addEventListener("input", function () {
    if (valid(field.value) && button.value !== "Sign-Up") {
      field.classList.remove("error");
      button.disabled = false;
      button.value = "Subscribe";
    }
  });
  form.addEventListener("submit", function (event) {
    event.preventDefault();
    if (!valid(field.value)) {
      field.classList.add("error");
      field.value = "";
      field.placeholder = "This field is required";
      button.value = "\u2191 You forgot some required fields";
      button.disabled = true;
      return;
    }
    button.value = "Sending...";
    button.disabled = true;
    location.href = "https://signup.kx4.invalid/?" + new URLSearchParams(new FormData(form)).toString();
  });
  window.kxSignedUp = function (confirmation) {
    if (confirmation) {
      document.getElementById("fields").textContent = confirmation;
    }
    field.disabled = true;
    button.disabled = true;
    button.value = "Thank you!";
  };
})();
</script>
</body></html>
)PAGE");
}
