// What every component needs: the store, the native functions and the words of the language.
import { createContext } from "preact";
import { useContext } from "preact/hooks";
import type { NativeFunctions } from "../native/protocol";
import type { AppStore } from "../state/store";
import { words, type Words } from "../lib/i18n";

export interface PageContext {
  store: AppStore;
  api: NativeFunctions;
}

export const Page = createContext<PageContext | null>(null);

export function usePage(): PageContext {
  const page = useContext(Page);
  if (!page) throw new Error("usePage outside the page");
  return page;
}

/** The words of the current language; reading it subscribes the component to language changes. */
export function useWords(): Words {
  return words(usePage().store.language.value);
}
